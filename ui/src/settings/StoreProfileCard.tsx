// Store Profile: the name after its fixed tag, the logo, the address and phone printed on every
// receipt, the currency text, the default commission, and the GSTIN and UPI ID of the invoice.
import { useRef, type ChangeEvent } from 'react';
import { LOGO_VARIANTS, StoreLogo } from '../shared/StoreLogo';
import { showToast } from '../shared/toast';
import { SettingsField } from './SettingsField';
import { LOGO_TOO_LARGE, MAX_LOGO_BYTES, nameAfterTag, type Problems, type SettingsForm } from './settingsForm';

export interface FormCardProps {
  form: SettingsForm;
  problems: Problems;
  change(values: Partial<SettingsForm>): void;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(file);
  });
}

export function StoreProfileCard({ form, problems, change }: FormCardProps) {
  const chooser = useRef<HTMLInputElement>(null);
  const pick = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Reset, so choosing the same file again still counts.
    e.target.value = '';
    if (!file) return;
    if (file.size > MAX_LOGO_BYTES) {
      showToast(LOGO_TOO_LARGE, 'error');
      return;
    }
    try {
      change({ store_logo_path: await readAsDataUrl(file) });
    } catch (err) {
      console.error('[settings] Logo could not be read:', err);
      showToast('The logo could not be read', 'error');
    }
  };
  return (
    <section className="panel" aria-labelledby="store-profile-title">
      <h2 id="store-profile-title" className="panel-title">
        Store Profile
      </h2>
      <div className="form-field">
        <label htmlFor="setting-store-name">Store Name</label>
        <div className="settings-name-row">
          <span className="settings-tag" title="Fixed brand prefix — cannot be changed">
            ZNT
          </span>
          <input
            id="setting-store-name"
            placeholder="Storvane"
            value={nameAfterTag(form.store_name)}
            onChange={(e) => change({ store_name: `ZNT ${e.target.value}` })}
          />
        </div>
        <span className="panel-caption">The ZNT prefix is permanent.</span>
      </div>

      <div className="form-field">
        <span>Store Logo</span>
        <div className="settings-logo-row">
          <StoreLogo source={form.store_logo_path || null} fallbackText={form.store_name || 'ZNT Storvane'} size={44} />
          <button type="button" className="btn btn-secondary" onClick={() => chooser.current?.click()}>
            Upload Logo
          </button>
          {form.store_logo_path && (
            <button type="button" className="btn btn-ghost" onClick={() => change({ store_logo_path: '' })}>
              Reset to Default
            </button>
          )}
          <input
            ref={chooser}
            type="file"
            accept="image/*"
            hidden
            aria-label="Logo file"
            onChange={(e) => void pick(e)}
          />
        </div>
        <span className="panel-caption">
          Shows the built-in ZNT logo until you upload your own. Click Save below to apply.
        </span>
        <div className="settings-variants" role="group" aria-label="Built-in logo">
          {LOGO_VARIANTS.map((v) => (
            <button
              key={v.id}
              type="button"
              title={v.label}
              aria-label={v.label}
              aria-pressed={form.store_logo_variant === v.id}
              className={`settings-variant${form.store_logo_variant === v.id ? ' selected' : ''}`}
              onClick={() => change({ store_logo_variant: v.id })}
            >
              {v.image ? <img src={v.image} alt="" /> : <span>A</span>}
            </button>
          ))}
        </div>
        <span className="panel-caption">
          Default built-in logo (used when no custom logo is uploaded). &quot;Auto&quot; matches your theme.
        </span>
      </div>

      <div className="form-grid">
        <SettingsField
          label="Store Address"
          value={form.store_address}
          onChange={(v) => change({ store_address: v })}
        />
        <SettingsField
          label="Store Phone"
          value={form.store_phone}
          inputMode="tel"
          onChange={(v) => change({ store_phone: v })}
        />
        <SettingsField
          label=" Currency"
          value={form.currency_symbol}
          onChange={(v) => change({ currency_symbol: v })}
        />
        <SettingsField
          label=" Commission %"
          type="number"
          min={0}
          max={100}
          step={0.5}
          value={form.default_commission_pct}
          problem={problems.default_commission_pct}
          onChange={(v) => change({ default_commission_pct: v })}
        />
      </div>
      <h3 className="settings-subhead"> GST / Invoice</h3>
      <div className="form-grid">
        <SettingsField
          label="GSTIN (for invoice)"
          placeholder="e.g. 29ABCDE1234F1Z5"
          value={form.gstin}
          problem={problems.gstin}
          onChange={(v) => change({ gstin: v })}
        />
        <SettingsField
          label=" UPI ID (for QR)"
          placeholder="e.g. storvane@okaxis"
          value={form.upi_id}
          problem={problems.upi_id}
          onChange={(v) => change({ upi_id: v })}
        />
      </div>
    </section>
  );
}
