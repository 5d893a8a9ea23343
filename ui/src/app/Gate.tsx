import { useEffect, useState } from 'react';
import { HashRouter } from 'react-router';
import { LoginScreen } from '../access/LoginScreen';
import { TotpScreen } from '../access/TotpScreen';
import { revalidateSession, useSessionStore } from '../access/sessionStore';
import { currencyStore } from '../shared/currency/currencyStore';
import { SignedInRoutes } from './routes';

export type GateState = 'signIn' | 'code' | 'signedIn';

export function useGateState(): GateState {
  const user = useSessionStore((s) => s.user);
  const pending = useSessionStore((s) => s.pendingTotpUser);
  if (pending) return 'code';
  return user ? 'signedIn' : 'signIn';
}

function SignedIn() {
  // The stored session is checked against the users table before any screen is drawn, so a
  // demoted user never sees a screen of the old role after a start or reload.
  const [checked, setChecked] = useState(false);
  useEffect(() => {
    revalidateSession()
      .catch((err: unknown) => console.error('[auth] The session could not be checked:', err))
      .finally(() => setChecked(true));
  }, []);
  useEffect(() => {
    void currencyStore.init();
  }, []);
  if (!checked) return null;
  // A screen change renders at once, not as a transition: otherwise a key pressed just after a
  // shortcut reaches the handlers of the screen being left (Ctrl+B then Ctrl+S opened Salesmen).
  return (
    <HashRouter useTransitions={false}>
      <SignedInRoutes />
    </HashRouter>
  );
}

/** Sign-in, then the code step for an enrolled owner, then the layout. */
export function Gate({ state }: { state: GateState }) {
  // Whoever signs in next starts from their own landing screen.
  useEffect(() => {
    if (state === 'signIn' && location.hash !== '' && location.hash !== '#/') {
      history.replaceState(history.state, '', `${location.pathname}${location.search}#/`);
    }
  }, [state]);
  if (state === 'code') return <TotpScreen />;
  if (state === 'signedIn') return <SignedIn />;
  return <LoginScreen />;
}
