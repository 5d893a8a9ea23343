// The start sequence: engine, installation configuration (or its set-up), database, settings,
// expense categories, then ready and the daily ticker.
import { create } from 'zustand';
import { makeInitialPins } from '../access/initialPins';
import { runRfmTagging } from '../customers/customerService';
import { loadCore, setAmountFormatter, type InitialPinVerifiers } from '../data/core';
import { handOverDatabase, initDatabase, takeStartNotices } from '../data/database';
import { readInstallConfig, writeInstallConfig } from '../data/installConfig';
import { seedExpenseCategories } from '../data/seedService';
import { settingsStore } from '../data/settingsStore';
import { claimDatabase, takeOverDatabase } from '../data/tabLock';
import { isHostPresent } from '../platform/host';
import { startDailyReportFromSettings } from '../reports/dailyReport';
import { bringBackPictures } from '../settings/backup';
import { writePendingAudit } from '../settings/dataAudit';
import { formatAmount } from '../shared/currency/format';
import { painted } from '../shared/painted';
import { showNotice } from '../shared/toast';

export type StartPhase =
  | 'loading'
  | 'setup'
  | 'ready'
  | 'engineFailed'
  | 'databaseFailed'
  // Another browser tab of the site holds the database; this one has not opened it.
  | 'otherTab'
  // This tab held the database and gave it to another tab; it takes no more work.
  | 'takenOver';

export const useStartStore = create<{ phase: StartPhase }>(() => ({ phase: 'loading' }));

const enter = (phase: StartPhase) => useStartStore.setState({ phase });

async function openAndContinue(pins: InitialPinVerifiers): Promise<void> {
  enter('loading');
  try {
    await initDatabase(pins);
  } catch (err) {
    console.error('[App] Database could not be opened:', err);
    enter('databaseFailed');
    return;
  }
  void settingsStore.load();
  try {
    // A restored backup brings its product pictures and its restore's audit row.
    await bringBackPictures();
    await writePendingAudit();
  } catch (err) {
    console.warn('[App] The pictures of the restored backup could not be put back:', err);
  }
  try {
    await seedExpenseCategories();
  } catch (err) {
    console.warn('[App] seedExpenseCategories failed:', err);
  }
  enter('ready');
  // How the stores were found, when the user must know (an older copy opened, a file kept aside):
  // it stays on screen until dismissed.
  for (const notice of takeStartNotices()) showNotice(notice, 'error');
  afterReady();
}

// Once ready: the daily ticker, and one customer segmentation run, whose failure is ignored. The
// run waits for the sign-in screen to be drawn: at a busy shop's size it holds the window for
// seconds, and the screen must not wait for it.
function afterReady(): void {
  startDailyReportFromSettings();
  void painted().then(() => runRfmTagging().catch(() => undefined));
}

// Another tab asked for the database: this screen stops taking work first, then every change so far
// is stored and nothing more is written, and only then is the lock let go.
async function handOver(): Promise<void> {
  enter('takenOver');
  await handOverDatabase();
}

export async function startApplication(): Promise<void> {
  // Notes and messages the core writes follow the display currency, with paise.
  setAmountFormatter((rupees) => formatAmount(rupees, { legacyDecimals: 2 }));
  try {
    await loadCore();
  } catch (err) {
    console.error('[App] Database engine failed to load:', err);
    enter('engineFailed');
    return;
  }
  // In a browser one tab of the site holds the database; the desktop window has only one page.
  if (!isHostPresent()) {
    let claim: Awaited<ReturnType<typeof claimDatabase>> = 'unsupported';
    try {
      claim = await claimDatabase(handOver);
    } catch (err) {
      console.warn('[App] The tab lock could not be taken; going on without it:', err);
    }
    if (claim === 'busy') {
      enter('otherTab');
      return;
    }
  }
  await openInstallation();
}

/** "Use here": the tab holding the database lets go of it, then this tab starts as usual. */
export async function takeOverHere(): Promise<void> {
  enter('loading');
  await takeOverDatabase(handOver);
  await openInstallation();
}

async function openInstallation(): Promise<void> {
  const pins = await readInstallConfig();
  if (!pins) {
    enter('setup');
    return;
  }
  await openAndContinue(pins);
}

/** Answers the text to show when the PINs are refused or cannot be kept; null when start goes on. */
export async function submitInitialPins(owner: string, admin: string, cashier: string): Promise<string | null> {
  let pins: InitialPinVerifiers;
  try {
    pins = await makeInitialPins(owner, admin, cashier);
  } catch (err) {
    return err instanceof Error ? err.message : String(err);
  }
  try {
    await writeInstallConfig(pins);
  } catch (err) {
    console.error('[App] Installation configuration could not be written:', err);
    return 'The PINs could not be saved. Check that Storvane may write its configuration folder, then try again.';
  }
  void openAndContinue(pins);
  return null;
}
