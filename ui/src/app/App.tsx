import { useEffect } from 'react';
import '../shared/theme/boot';
import '../shared/theme/themes.css';
import './frame.css';
import { Gate, useGateState } from './Gate';
import { OtherTab } from './OtherTab';
import { SetupScreen } from './SetupScreen';
import { Splash } from './Splash';
import { StartFailure } from './StartFailure';
import { useStartStore } from './startup';
import { ToastArea } from '../shared/ToastArea';
import { applyTheme, useResolvedTheme } from '../shared/theme/themeStore';

function useThemeOnPage(): void {
  const resolved = useResolvedTheme();
  useEffect(() => applyTheme(resolved), [resolved]);
}

export function App() {
  useThemeOnPage();
  const phase = useStartStore((state) => state.phase);
  const gate = useGateState();
  // Each state of the interface has its own toast area, which starts empty.
  const area = phase === 'ready' ? gate : phase;
  return (
    <>
      {phase === 'loading' && <Splash />}
      {phase === 'setup' && <SetupScreen />}
      {phase === 'ready' && <Gate state={gate} />}
      {(phase === 'engineFailed' || phase === 'databaseFailed') && <StartFailure reason={phase} />}
      {(phase === 'otherTab' || phase === 'takenOver') && <OtherTab takenOver={phase === 'takenOver'} />}
      <ToastArea key={area} />
    </>
  );
}
