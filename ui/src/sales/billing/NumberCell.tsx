// A number field that lets the cashier type freely ("12." on the way to "12.5") while the cart
// holds the parsed value; a change the cart refuses puts the field back to what the cart holds.
import { useEffect, useState } from 'react';

interface Props {
  value: number;
  label: string;
  step?: number;
  min?: number;
  max?: number;
  className?: string;
  /** Applies the typed text; resolves false when the change was refused. */
  onChange(text: string): Promise<boolean> | boolean;
}

export function NumberCell({ value, label, step, min, max, className, onChange }: Props) {
  const [draft, setDraft] = useState(String(value));

  useEffect(() => {
    setDraft((d) => (Number(d) === value && d.trim() !== '' ? d : String(value)));
  }, [value]);

  const change = async (text: string) => {
    setDraft(text);
    if (!(await onChange(text))) setDraft(String(value));
  };

  return (
    <input
      type="number"
      className={className ?? 'till-number'}
      aria-label={label}
      value={draft}
      step={step}
      min={min}
      max={max}
      onChange={(e) => void change(e.target.value)}
      onBlur={() => setDraft(String(value))}
    />
  );
}
