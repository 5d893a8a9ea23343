// Who is signed in. Only `user` is kept, in session storage as {state: {user}, version: 0}, so it
// survives a reload of the window but not a restart.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { getSessionUser, isManager, signIn, type SignedInUser } from './userService';

export const SESSION_STORAGE_KEY = 'storvane_session';
export const ADMIN_AUTH_EVENT = 'requireAdminAuth';

/** `locked`: too many wrong tries; the seconds the sign-in stays shut. */
export type LoginResult = boolean | 'TOTP_REQUIRED' | { locked: number };

/** What the supervisor dialog is asked to approve, as the audit row and the dialog name it. */
export interface AdminRequest {
  what: string;
}

export interface SessionState {
  user: SignedInUser | null;
  pendingTotpUser: SignedInUser | null;
  totpRequired: boolean;
  login(pin: string): Promise<LoginResult>;
  completeTotpLogin(): void;
  logout(): void;
  /** `what`: what is asked, for the approver to read ("Void BILL-00012"). */
  promptAdmin(what?: string): Promise<boolean>;
  revalidateSession(): Promise<SignedInUser | null>;
  requireRole(...roles: string[]): Promise<boolean>;
}

/** Copies only the four fields the session may hold, whatever the record carried. */
export function sessionUser(record: SignedInUser): SignedInUser {
  return {
    id: Number(record.id),
    username: String(record.username),
    role: String(record.role),
    totp_enrolled: Number(record.totp_enrolled) === 1 ? 1 : 0,
  };
}

function isUser(value: unknown): value is SignedInUser {
  const u = value as Partial<SignedInUser> | null;
  return !!u && typeof u.id === 'number' && typeof u.username === 'string' && typeof u.role === 'string';
}

let pendingAdminRequest: ((granted: boolean) => void) | null = null;
let pendingAdminWhat = '';

/** What the waiting supervisor request asks for ('' when it did not say). */
export const pendingAdminRequestWhat = () => pendingAdminWhat;

const sameUser = (a: SignedInUser, b: SignedInUser) =>
  a.id === b.id && a.username === b.username && a.role === b.role && a.totp_enrolled === b.totp_enrolled;

/** The supervisor dialog's answer to the waiting request; ignored when none waits. */
export function answerAdminRequest(granted: boolean): void {
  const resolve = pendingAdminRequest;
  pendingAdminRequest = null;
  resolve?.(granted);
}

export const useSessionStore = create<SessionState>()(
  persist(
    (set, get) => ({
      user: null,
      pendingTotpUser: null,
      totpRequired: false,

      async login(pin) {
        const answer = await signIn(pin);
        if (answer.locked_seconds > 0) return { locked: answer.locked_seconds };
        if (!answer.user) return false;
        const user = sessionUser(answer.user);
        if (user.role === 'SUPERADMIN' && user.totp_enrolled === 1) {
          set({ user: null, pendingTotpUser: user, totpRequired: true });
          return 'TOTP_REQUIRED';
        }
        set({ user, pendingTotpUser: null, totpRequired: false });
        return true;
      },

      completeTotpLogin() {
        const pending = get().pendingTotpUser;
        if (pending) set({ user: pending, pendingTotpUser: null, totpRequired: false });
      },

      logout() {
        set({ user: null, pendingTotpUser: null, totpRequired: false });
      },

      promptAdmin(what = '') {
        // A newer request replaces one that was never answered.
        pendingAdminRequest?.(false);
        const answer = new Promise<boolean>((resolve) => {
          pendingAdminRequest = resolve;
        });
        pendingAdminWhat = what;
        window.dispatchEvent(new Event(ADMIN_AUTH_EVENT));
        return answer;
      },

      // The stored session is only a reminder of who signed in: the users table decides. A user
      // deleted meanwhile is signed out, one demoted or renamed gets the row as it is now.
      async revalidateSession() {
        const current = get().user;
        if (!current) return null;
        const fresh = await getSessionUser(current.id);
        if (get().user?.id !== current.id) return get().user;
        if (!fresh) {
          set({ user: null, pendingTotpUser: null, totpRequired: false });
          return null;
        }
        const user = sessionUser(fresh);
        if (!sameUser(user, current)) set({ user });
        return user;
      },

      async requireRole(...roles) {
        const user = await get().revalidateSession();
        return !!user && roles.includes(user.role);
      },
    }),
    {
      name: SESSION_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => sessionStorage),
      partialize: (state) => ({ user: state.user }),
      merge: (persisted, current) => {
        const user = (persisted as { user?: unknown } | undefined)?.user;
        return isUser(user) ? { ...current, user: sessionUser(user) } : current;
      },
    },
  ),
);

export const sessionStore = {
  get user() {
    return useSessionStore.getState().user;
  },
  get pendingTotpUser() {
    return useSessionStore.getState().pendingTotpUser;
  },
  login: (pin: string) => useSessionStore.getState().login(pin),
  completeTotpLogin: () => useSessionStore.getState().completeTotpLogin(),
  logout: () => useSessionStore.getState().logout(),
  promptAdmin: (what?: string) => useSessionStore.getState().promptAdmin(what),
  revalidateSession: () => useSessionStore.getState().revalidateSession(),
  requireRole: (...roles: string[]) => useSessionStore.getState().requireRole(...roles),
};

export const promptAdmin = sessionStore.promptAdmin;
export const revalidateSession = sessionStore.revalidateSession;
/** Re-reads the session user, then whether they are a manager now. */
export const requireManager = () => sessionStore.requireRole('ADMIN', 'SUPERADMIN');
export { isManager };
