import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { ArrowLeftRight, KeyRound, Trash2, UserPlus, Users } from 'lucide-react';
import { confirmDialog } from '../shared/confirmDialog';
import { errorText, showToast } from '../shared/toast';
import { PinDialog } from './PinDialog';
import { useSessionStore } from './sessionStore';
import {
  PIN_IN_USE,
  changePin,
  changeRole,
  createUser,
  deleteUser,
  listUsers,
  type Role,
  type UserListRow,
} from './userService';

const FOUR_DIGITS = /^\d{4}$/;

const ROLE_CLASS: Record<string, string> = {
  SUPERADMIN: 'role-owner',
  ADMIN: 'role-admin',
  CASHIER: 'role-cashier',
};

/** The owner's card for staff accounts. */
export function UserManagementCard() {
  const [users, setUsers] = useState<UserListRow[]>([]);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [username, setUsername] = useState('');
  const [pin, setPin] = useState('');
  const [role, setRole] = useState<Role>('CASHIER');
  const [pinFor, setPinFor] = useState<UserListRow | null>(null);
  // Who asks: the core checks in the users table that they are the owner, and audits them.
  const actorId = useSessionStore((s) => s.user?.id ?? 0);

  const refresh = useCallback(async () => {
    try {
      setUsers(await listUsers());
      setLoadError(null);
    } catch (err) {
      console.error('[users] The user list could not be read:', err);
      setLoadError(`The user list could not be read: ${errorText(err)}`);
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const savePin = async (user: UserListRow, next: string) => {
    try {
      await changePin(user.id, next, actorId);
    } catch (err) {
      if (errorText(err) === PIN_IN_USE) return PIN_IN_USE;
      showToast('Failed to update PIN', 'error');
      setPinFor(null);
      return null;
    }
    setPinFor(null);
    showToast('PIN updated successfully', 'success');
    void refresh();
    return null;
  };

  const onToggleRole = async (user: UserListRow) => {
    const next: Role = user.role === 'ADMIN' ? 'CASHIER' : 'ADMIN';
    if (!(await confirmDialog(`Change ${user.username}'s role from ${user.role} to ${next}?`, 'Change Role'))) return;
    try {
      await changeRole(user.id, next, actorId);
      showToast(`Role changed to ${next}`, 'success');
    } catch {
      showToast('Failed to change role', 'error');
    }
    void refresh();
  };

  const onDelete = async (user: UserListRow) => {
    if (user.role === 'SUPERADMIN') {
      showToast('Cannot delete the Owner account', 'error');
      return;
    }
    if (!(await confirmDialog(`Are you sure you want to delete user ${user.username}?`, 'Delete User'))) return;
    try {
      await deleteUser(user.id, actorId);
      showToast('User deleted', 'success');
    } catch {
      showToast('Failed to delete user', 'error');
    }
    void refresh();
  };

  const onAdd = async (e: FormEvent) => {
    e.preventDefault();
    if (!username || !pin) {
      showToast('Please fill all fields', 'error');
      return;
    }
    if (!FOUR_DIGITS.test(pin)) {
      showToast('PIN must be exactly 4 digits', 'error');
      return;
    }
    try {
      await createUser(username, pin, role, actorId);
      setUsername('');
      setPin('');
      setRole('CASHIER');
      showToast('User added successfully', 'success');
      void refresh();
    } catch (err) {
      showToast(
        errorText(err) === PIN_IN_USE ? PIN_IN_USE : 'Failed to add user. Username might already exist.',
        'error',
      );
    }
  };

  return (
    <section className="panel" aria-labelledby="user-mgmt-title">
      <h2 id="user-mgmt-title" className="panel-title">
        <Users size={18} aria-hidden="true" /> User &amp; Role Management (Owner Only)
      </h2>
      <div className="user-mgmt">
        <div>
          <h3 className="panel-subtitle">Active Users</h3>
          {loadError && (
            <p className="error" role="alert">
              {loadError}
            </p>
          )}
          <ul className="user-list">
            {users.map((user) => (
              <li key={user.id} className="user-row" data-username={user.username}>
                <div className="user-row-text">
                  <span className="user-row-name">{user.username}</span>
                  <span className={`user-row-role ${ROLE_CLASS[user.role] ?? 'role-cashier'}`}>{user.role}</span>
                </div>
                <div className="user-row-actions">
                  <button
                    type="button"
                    className="icon-button"
                    title="Change PIN"
                    aria-label="Change PIN"
                    onClick={() => setPinFor(user)}
                  >
                    <KeyRound size={16} />
                  </button>
                  {user.role !== 'SUPERADMIN' && (
                    <>
                      <button
                        type="button"
                        className="icon-button"
                        title="Toggle Role (Admin/Cashier)"
                        aria-label="Toggle Role (Admin/Cashier)"
                        onClick={() => void onToggleRole(user)}
                      >
                        <ArrowLeftRight size={16} />
                      </button>
                      <button
                        type="button"
                        className="icon-button danger"
                        title="Delete User"
                        aria-label="Delete User"
                        onClick={() => void onDelete(user)}
                      >
                        <Trash2 size={16} />
                      </button>
                    </>
                  )}
                </div>
              </li>
            ))}
          </ul>
        </div>
        <form onSubmit={(e) => void onAdd(e)} noValidate>
          <h3 className="panel-subtitle">Add New User</h3>
          <label className="form-field">
            <span>Username</span>
            <input value={username} placeholder="e.g. John" onChange={(e) => setUsername(e.target.value)} />
          </label>
          <label className="form-field">
            <span>PIN (4 digits)</span>
            <input
              type="password"
              value={pin}
              maxLength={4}
              placeholder="****"
              autoComplete="off"
              inputMode="numeric"
              onChange={(e) => setPin(e.target.value)}
            />
          </label>
          <label className="form-field">
            <span>Role</span>
            <select value={role} onChange={(e) => setRole(e.target.value as Role)}>
              <option value="CASHIER">Cashier (Billing only)</option>
              <option value="ADMIN">Admin (Full Access, no user mgmt)</option>
            </select>
          </label>
          <button type="submit" className="btn btn-primary">
            <UserPlus size={16} aria-hidden="true" /> Add User
          </button>
        </form>
      </div>
      {pinFor && (
        <PinDialog
          title={`Enter new PIN for ${pinFor.username}:`}
          onSave={(next) => savePin(pinFor, next)}
          onClose={() => setPinFor(null)}
        />
      )}
    </section>
  );
}
