// The three-column keypad shared by the sign-in, two-factor and supervisor screens.
export interface KeypadProps {
  onDigit(digit: string): void;
  onLeft(): void;
  onRight(): void;
  leftLabel: string;
  rightLabel: string;
  disabled?: boolean;
  rightDisabled?: boolean;
}

const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'];

export function Keypad({ onDigit, onLeft, onRight, leftLabel, rightLabel, disabled, rightDisabled }: KeypadProps) {
  return (
    <div className="keypad">
      {DIGITS.map((d) => (
        <button key={d} type="button" className="key" disabled={disabled} onClick={() => onDigit(d)}>
          {d}
        </button>
      ))}
      <button type="button" className="key key-action" disabled={disabled} onClick={onLeft}>
        {leftLabel}
      </button>
      <button type="button" className="key" disabled={disabled} onClick={() => onDigit('0')}>
        0
      </button>
      <button type="button" className="key key-primary" disabled={disabled || rightDisabled} onClick={onRight}>
        {rightLabel}
      </button>
    </div>
  );
}

export function PinDots({ count, length = 4 }: { count: number; length?: number }) {
  return (
    <div className="pin-dots" aria-label={`${count} of ${length} digits entered`}>
      {Array.from({ length }, (_, i) => (
        <span key={i} className={i < count ? 'pin-dot filled' : 'pin-dot'} />
      ))}
    </div>
  );
}
