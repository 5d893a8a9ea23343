const MESSAGES = {
  engineFailed:
    'Storvane could not start its database engine. Restart the application; if this keeps happening, reinstall it.',
  databaseFailed:
    'Storvane could not open its database. Restart the application; if this keeps happening, reinstall it.',
} as const;

export function StartFailure({ reason }: { reason: keyof typeof MESSAGES }) {
  return (
    <main className="centre">
      <div className="card failure" role="alert">
        <h1>Storvane cannot start</h1>
        <p>{MESSAGES[reason]}</p>
      </div>
    </main>
  );
}
