import { ReadyScreen } from './ReadyScreen';
import { SetupScreen } from './SetupScreen';
import { Splash } from './Splash';
import { StartFailure } from './StartFailure';
import { useStartStore } from './startup';

export function App() {
  const phase = useStartStore((state) => state.phase);
  switch (phase) {
    case 'loading':
      return <Splash />;
    case 'setup':
      return <SetupScreen />;
    case 'ready':
      return <ReadyScreen />;
    case 'engineFailed':
    case 'databaseFailed':
      return <StartFailure reason={phase} />;
  }
}
