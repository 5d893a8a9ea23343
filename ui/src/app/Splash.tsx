export function Splash() {
  return (
    <main className="splash-screen" aria-busy="true">
      <div className="splash-tile" aria-hidden="true">
        S
      </div>
      <div className="splash-title">Storvane Enterprise</div>
      <div className="splash-sub">Powered by Zivuvov Uduzad v4.2</div>
      <div className="splash-bar" role="progressbar" aria-label="Loading">
        <span className="splash-sweep" />
      </div>
    </main>
  );
}
