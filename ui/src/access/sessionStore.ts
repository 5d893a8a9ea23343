// Who is signed in. Only `user` is kept, in session storage as {state: {user}, version: 0}, so it
// survives a reload of the window but not a restart.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { findUserByPin, type SignedInUser } from './userService';

export const SESSION_STORAGE_KEY = 'storvane_session';
export const ADMIN_AUTH_EVENT = 'requireAdminAuth';

export type LoginResult = boolean | 'TOTP_REQUIRED';

export interface SessionState {
  user: SignedInUser | null;
  pendingTotpUser: SignedInUser | null;
  totpRequired: boolean;
  login(pin: string): Promise<LoginResult>;
  completeTotpLogin(): void;
  logout(): void;
  /** `what` says what is asked, for the supervisor ("Factory Reset"). */
  promptAdmin(what?: string): Promise<boolean>;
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
        const found = await findUserByPin(pin);
        if (!found) return false;
        const user = sessionUser(found);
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

      promptAdmin() {
        // A newer request replaces one that was never answered.
        pendingAdminRequest?.(false);
        const answer = new Promise<boolean>((resolve) => {
          pendingAdminRequest = resolve;
        });
        window.dispatchEvent(new Event(ADMIN_AUTH_EVENT));
        return answer;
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
};

export const promptAdmin = sessionStore.promptAdmin;
