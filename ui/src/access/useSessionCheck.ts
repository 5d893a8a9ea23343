// The signed-in layout reads the session user from the users table at start, after a reload and
// on every change of screen: a deleted user is signed out and a demoted one loses the screens of
// their old role at once.
import { useEffect } from 'react';
import { revalidateSession } from './sessionStore';

export function useSessionCheck(pathname: string): void {
  useEffect(() => {
    revalidateSession().catch((err: unknown) => console.error('[auth] The session could not be checked:', err));
  }, [pathname]);
}
