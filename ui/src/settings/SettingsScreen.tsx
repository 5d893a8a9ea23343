// "System Settings": the shop's profile and preferences in one form written by "Save Changes",
// beside the cards that act at once (currency, theme, data management, scanner mode, users,
// two-factor, coupons).
import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { Loader2, Save } from 'lucide-react';
import { TwoFactorCard } from '../access/TwoFactorCard';
import { UserManagementCard } from '../access/UserManagementCard';
import { useSessionStore } from '../access/sessionStore';
import { CouponManagementCard } from '../customers/CouponManagementCard';
import { getLoyaltyConfig } from '../customers/loyaltyService';
import { settingsStore, useSettingsStore } from '../data/settingsStore';
import { showToast } from '../shared/toast';
import { AppearanceCard } from './AppearanceCard';
import { CurrencyCard } from './CurrencyCard';
import { DataManagementCard } from './DataManagementCard';
import { HardwareCard, ShortcutsCard } from './FixedCards';
import { AiCard, DailyReportCard, LabelPrintingCard, LoyaltyRewardsCard } from './FormCards';
import { StoreProfileCard } from './StoreProfileCard';
import {
  cleaned,
  formFromStore,
  saveSettings,
  settingsProblems,
  type Problems,
  type SettingsForm,
} from './settingsForm';
import './settings.css';

export function SettingsScreen() {
  const isOwner = useSessionStore((s) => s.user?.role === 'SUPERADMIN');
  // Keeps "Updated … ago" current.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const timer = setInterval(redraw, 30_000);
    return () => clearInterval(timer);
  }, []);

  const stored = useSettingsStore((s) => s.settings);
  const [form, setForm] = useState<SettingsForm>(() => formFromStore(settingsStore.get));
  const [problems, setProblems] = useState<Problems>({});
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);
  // A change to the stored settings (a currency control, the scanner mode) shows the stored
  // values; not while a save writes them one by one, whose outcome decides what stays.
  useEffect(() => {
    if (!savingNow.current) setForm(formFromStore(settingsStore.get));
  }, [stored]);

  const [points, setPoints] = useState({ entered: '1', stored: '1' });
  useEffect(() => {
    let live = true;
    getLoyaltyConfig()
      .then((config) => {
        const value = String(config.points_per_rupee ?? '1');
        if (live) setPoints({ entered: value, stored: value });
      })
      .catch((err: unknown) => console.error('[settings] Loyalty settings could not be read:', err));
    return () => {
      live = false;
    };
  }, []);

  const change = useCallback((values: Partial<SettingsForm>) => {
    setForm((f) => ({ ...f, ...values }));
    setProblems((p) => {
      const next = { ...p };
      for (const key of Object.keys(values)) delete next[key as keyof Problems];
      return next;
    });
  }, []);

  const save = async () => {
    if (savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    const entered = cleaned(form);
    try {
      const found = await settingsProblems(entered, points.entered);
      setProblems(found);
      if (Object.keys(found).length > 0) {
        showToast('Some settings need correcting before they can be saved', 'error');
        return;
      }
      const failed = await saveSettings(entered, settingsStore.get, points.entered, points.stored);
      if (failed.length === 0) {
        setPoints((p) => ({ ...p, stored: p.entered }));
        setForm(formFromStore(settingsStore.get));
        showToast('Settings saved ✅', 'success');
      } else {
        // What was entered stays on screen, so a second save can try again.
        setForm(entered);
        showToast(`Not saved: ${failed.join(', ')}. The other settings were saved.`, 'error');
      }
    } catch (err) {
      console.error('[settings] Save failed:', err);
      showToast('Settings could not be checked; nothing was saved', 'error');
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  };

  const cardProps = { form, problems, change };
  return (
    <div className="settings-screen">
      <header className="page-head">
        <h2 className="page-title">System Settings</h2>
        <p className="page-sub">Configure store profile, users, and data management</p>
      </header>
      <div className="settings-grid">
        <div className="settings-column">
          <StoreProfileCard {...cardProps} />
          <CurrencyCard />
          <AppearanceCard />
          <DailyReportCard {...cardProps} />
          <DataManagementCard />
          <HardwareCard />
        </div>
        <div className="settings-column">
          {isOwner && <UserManagementCard />}
          {isOwner && <TwoFactorCard />}
          <LabelPrintingCard {...cardProps} />
          <CouponManagementCard />
          <LoyaltyRewardsCard
            pointsPerRupee={points.entered}
            problem={problems.points_per_rupee}
            onChange={(v) => {
              setPoints((p) => ({ ...p, entered: v }));
              setProblems((p) => ({ ...p, points_per_rupee: undefined }));
            }}
          />
          <ShortcutsCard />
          <AiCard {...cardProps} />
        </div>
      </div>
      <button
        type="button"
        className="settings-save"
        aria-label="Save Changes"
        title="Save Changes"
        disabled={saving}
        onClick={() => void save()}
      >
        {saving ? <Loader2 size={22} className="spin" aria-hidden="true" /> : <Save size={22} aria-hidden="true" />}
      </button>
    </div>
  );
}
