// One labelled input of the settings form, with its problem shown beside it.
import type { InputHTMLAttributes } from 'react';

export interface SettingsFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value'> {
  label: string;
  value: string;
  problem?: string;
  onChange(value: string): void;
}

export function SettingsField({ label, value, problem, onChange, id, ...input }: SettingsFieldProps) {
  const fieldId = id ?? `setting-${label.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
  return (
    <div className="form-field">
      <label htmlFor={fieldId}>{label}</label>
      <input
        id={fieldId}
        value={value}
        aria-invalid={problem ? true : undefined}
        aria-describedby={problem ? `${fieldId}-problem` : undefined}
        onChange={(e) => onChange(e.target.value)}
        {...input}
      />
      {problem && (
        <span id={`${fieldId}-problem`} className="settings-problem" role="alert">
          {problem}
        </span>
      )}
    </div>
  );
}
