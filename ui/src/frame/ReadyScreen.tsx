import { useSettingsStore } from '../data/settingsStore';

export function ReadyScreen() {
  const storeName = useSettingsStore((state) => state.get('store_name'));
  return (
    <main className="centre">
      <div className="card ready">
        <h1>{storeName}</h1>
        <p className="ready-state">Ready</p>
      </div>
    </main>
  );
}
