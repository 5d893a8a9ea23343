import { useEffect, useState } from 'react';
import { ShieldCheck, ShieldOff, Smartphone } from 'lucide-react';
import { confirmDialog } from '../shared/confirmDialog';
import { errorText, showToast } from '../shared/toast';
import { useSessionStore } from './sessionStore';
import './access.css';
import {
  buildOtpauthUri,
  disableTotp,
  generateTotpSecret,
  isTotpEnrolled,
  markTotpEnrolled,
  renderQrDataUrl,
  setTotpSecret,
  verifyTotp,
} from './totpService';

type CardState =
  | { step: 'loading' }
  | { step: 'unreadable'; message: string }
  | { step: 'off' }
  | { step: 'confirming'; secret: string; qr: string }
  | { step: 'on'; codes?: string[] };

/** The owner's two-factor set-up: not enrolled, confirming a new secret, enrolled. */
export function TwoFactorCard() {
  const user = useSessionStore((s) => s.user);
  const [state, setState] = useState<CardState>({ step: 'loading' });
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!user) return;
    let live = true;
    isTotpEnrolled(user.id)
      .then((enrolled) => live && setState({ step: enrolled ? 'on' : 'off' }))
      .catch((err: unknown) => {
        console.error('[2FA] Enrolment could not be read:', err);
        if (live)
          setState({ step: 'unreadable', message: `The two-factor state could not be read: ${errorText(err)}` });
      });
    return () => {
      live = false;
    };
  }, [user]);

  if (!user || state.step === 'loading') return null;

  const setUp = async () => {
    setBusy(true);
    try {
      const secret = await generateTotpSecret();
      const qr = await renderQrDataUrl(await buildOtpauthUri(user.username, secret));
      await setTotpSecret(user.id, secret);
      setCode('');
      setState({ step: 'confirming', secret, qr });
    } catch (err) {
      console.error('[2FA] Set-up failed:', err instanceof Error ? err.message : String(err));
      showToast('2FA set-up failed', 'error');
    } finally {
      setBusy(false);
    }
  };

  const confirm = async (secret: string) => {
    setBusy(true);
    try {
      if (await verifyTotp(secret, code)) {
        // Shown this once: the core keeps only their verifiers.
        const codes = await markTotpEnrolled(user.id);
        showToast('2FA enabled successfully', 'success');
        setState({ step: 'on', codes });
      } else {
        showToast('Invalid code. Try again.', 'error');
        setCode('');
      }
    } catch (err) {
      showToast(`Verification failed: ${err instanceof Error ? err.message : String(err)}`, 'error');
    } finally {
      setBusy(false);
    }
  };

  const disable = async () => {
    if (!(await confirmDialog('Disable 2FA? This reduces account security.', 'Disable 2FA'))) return;
    try {
      await disableTotp(user.id);
      showToast('2FA disabled', 'info');
      setState({ step: 'off' });
    } catch {
      showToast('Failed to disable 2FA', 'error');
    }
  };

  return (
    <section className="panel" aria-labelledby="twofa-title">
      <h2 id="twofa-title" className="panel-title">
        <ShieldCheck size={18} aria-hidden="true" /> Security &amp; Two-Factor Authentication
      </h2>
      {state.step === 'unreadable' && (
        <p className="error" role="alert">
          {state.message}
        </p>
      )}
      {state.step === 'off' && (
        <div className="twofa">
          <h3 className="panel-subtitle">Set up Two-Factor Authentication</h3>
          <p className="panel-text">
            Add an extra layer of security. Use Google Authenticator, Authy, or any TOTP-compatible app.
          </p>
          <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void setUp()}>
            <Smartphone size={16} aria-hidden="true" /> Set up 2FA
          </button>
        </div>
      )}
      {state.step === 'confirming' && (
        <div className="twofa">
          <p className="panel-text">Scan this QR code with your authenticator app</p>
          <img className="twofa-qr" src={state.qr} width={256} height={256} alt="2FA QR Code" />
          <p className="panel-text">
            Or manually enter: <code className="twofa-secret">{state.secret}</code>
          </p>
          <label className="form-field">
            <span>Verify code from authenticator app</span>
            <input
              className="twofa-code"
              value={code}
              placeholder="000000"
              inputMode="numeric"
              maxLength={6}
              autoComplete="off"
              onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))}
            />
          </label>
          <button
            type="button"
            className="btn btn-primary"
            disabled={busy || code.length !== 6}
            onClick={() => void confirm(state.secret)}
          >
            {busy ? 'Verifying...' : 'Confirm & Enable 2FA'}
          </button>
        </div>
      )}
      {state.step === 'on' && (
        <div className="twofa">
          <h3 className="panel-subtitle twofa-active">
            <ShieldCheck size={18} aria-hidden="true" /> 2FA is Active
          </h3>
          <p className="panel-text">Your account is secured with two-factor authentication</p>
          {state.codes && state.codes.length > 0 && (
            <div className="recovery-codes" role="region" aria-labelledby="recovery-codes-title">
              <h3 id="recovery-codes-title" className="panel-subtitle">
                Save these recovery codes
              </h3>
              <p className="panel-text">
                Each code signs you in once in place of the authenticator code. They are not shown again.
              </p>
              <ol className="recovery-code-list">
                {state.codes.map((c) => (
                  <li key={c}>
                    <code>{c}</code>
                  </li>
                ))}
              </ol>
            </div>
          )}
          <button type="button" className="btn btn-danger" onClick={() => void disable()}>
            <ShieldOff size={16} aria-hidden="true" /> Disable 2FA
          </button>
        </div>
      )}
    </section>
  );
}
