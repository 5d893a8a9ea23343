export function Splash() {
  return (
    <main className="centre" aria-busy="true">
      <div className="splash" role="status" aria-label="Loading">
        <div className="splash-name">Storvane</div>
        <div className="spinner" />
      </div>
    </main>
  );
}
