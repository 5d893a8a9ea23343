import { useEffect, useState } from 'react';

const TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', second: '2-digit' };
const DATE: Intl.DateTimeFormatOptions = { weekday: 'short', day: 'numeric', month: 'short' };

export function Clock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 1_000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div className="clock" aria-label="Clock">
      <span className="clock-dot" aria-hidden="true" />
      <span className="clock-time">{now.toLocaleTimeString('en-IN', TIME)}</span>
      <span className="clock-sep" aria-hidden="true">
        |
      </span>
      <span className="clock-date">{now.toLocaleDateString('en-IN', DATE)}</span>
    </div>
  );
}
