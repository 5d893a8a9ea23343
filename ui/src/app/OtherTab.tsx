import { useState } from 'react';
import { takeOverHere } from './startup';

// A browser tab that does not hold the database: either another tab had it when this one started,
// or this one gave it to another tab and takes no more work.
export function OtherTab({ takenOver }: { takenOver: boolean }) {
  const [waiting, setWaiting] = useState(false);
  return (
    <main className="centre">
      <div className="card" role="alert">
        <h1>{takenOver ? 'Storvane was taken over in another tab.' : 'Storvane is open in another tab.'}</h1>
        {takenOver ? (
          <p className="muted">This tab takes no more work. Reload it to use Storvane here again.</p>
        ) : (
          <>
            <p className="muted">Only one tab can hold the shop&apos;s data at a time.</p>
            <button
              type="button"
              className="primary"
              autoFocus
              disabled={waiting}
              onClick={() => {
                setWaiting(true);
                void takeOverHere();
              }}
            >
              Use here
            </button>
          </>
        )}
      </div>
    </main>
  );
}
