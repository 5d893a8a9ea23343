// The owner's analysis desk: one period drives the day, profit and loss, heat map, profitability
// and CRM tabs; the GST compiler, bill history and till audit sit in tabs of their own. The
// screen writes nothing; its exports are files offered for download.
import { useCallback, useEffect, useRef, useState } from 'react';
import { BarChart3, FileDown, Loader2 } from 'lucide-react';
import { getExpenses } from '../expenses/expenseService';
import { offerDownload, downloadTextFile } from '../platform/download';
import { BillHistoryPanel } from '../sales/BillHistoryPanel';
import { localIsoDate } from '../shared/stamp';
import { errorText, showToast } from '../shared/toast';
import { useSessionStore } from '../access/sessionStore';
import { AuditLogTab } from './AuditLogTab';
import { AuditPanel } from './AuditPanel';
import { buildDailySummary } from './dailyReport';
import { GstReturnCompiler } from './GstReturnCompiler';
import {
  buildGstr1Sheet,
  buildGstr3bSheet,
  dailyTextFileName,
  gstr1FileName,
  gstr3bFileName,
  inputTaxCredit,
} from './reportExports';
import { getGstr1Bills } from './reportService';
import {
  defaultPeriod,
  EMPTY_REPORTS,
  INITIAL_PROFIT_SORT,
  nextProfitSort,
  readReports,
  RELOAD_INTERVAL_MS,
  type ProfitSort,
  type ReportsData,
} from './reportsData';
import { CrmLoyaltyTab } from './tabs/CrmLoyaltyTab';
import { DailyPerformanceTab } from './tabs/DailyPerformanceTab';
import { ProductProfitabilityTab } from './tabs/ProductProfitabilityTab';
import { ProfitLossTab } from './tabs/ProfitLossTab';
import { SalesHeatmapTab } from './tabs/SalesHeatmapTab';
import '../dashboard/dashboard.css';
import './reports.css';

export const REPORT_TABS = [
  ['daily', 'Daily Performance'],
  ['pnl', 'Profit & Loss'],
  ['heatmap', 'Sales Heatmap'],
  ['profitability', 'Product Profitability'],
  ['crm', 'CRM & Loyalty'],
  ['gst', 'GST & Tax Center'],
  ['bills', 'Bill History'],
  ['audit', 'Security Audit'],
  ['auditLog', 'Audit Log'],
] as const;
export type ReportTab = (typeof REPORT_TABS)[number][0];

/** The audit trail is the owner's alone. */
const OWNER_TABS: ReadonlyArray<ReportTab> = ['auditLog'];

// These tabs hold their own state; once opened they stay mounted (hidden) so it survives a switch.
const HOSTED: ReadonlyArray<ReportTab> = ['gst', 'bills', 'audit'];

/** The figures of the period, read on entry, on a date change and every 30 s while shown. */
function useReports(from: string, to: string): { data: ReportsData; loading: boolean } {
  const [data, setData] = useState<ReportsData>(EMPTY_REPORTS);
  const [loading, setLoading] = useState(true);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    const load = () => {
      setLoading(true);
      // Loads never cancel one another: the answers that arrive last are shown.
      readReports(from, to)
        .then((next) => mounted.current && setData(next))
        .catch((err: unknown) => console.error('Daily Performance load failed:', err))
        .finally(() => mounted.current && setLoading(false));
    };
    load();
    const timer = setInterval(load, RELOAD_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [from, to]);
  return { data, loading };
}

function ExportMenu({ from, to, data }: { from: string; to: string; data: ReportsData }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const gstr1 = async () => {
    try {
      const bills = await getGstr1Bills(from, to);
      if (bills.length === 0) {
        showToast('No completed invoices in this period', 'info');
        return;
      }
      if (await downloadTextFile(buildGstr1Sheet(bills), gstr1FileName(from, to), 'csv'))
        showToast('GSTR-1 dynamic CSV generated successfully', 'success');
    } catch (err) {
      showToast(`GSTR-1 export failed: ${errorText(err)}`, 'error');
    }
  };

  const gstr3b = async () => {
    const summary = data.gst;
    if (!summary) {
      showToast('No GST summary loaded', 'info');
      return;
    }
    try {
      const itc = inputTaxCredit(await getExpenses(from, to));
      if (await downloadTextFile(buildGstr3bSheet(from, to, summary, itc), gstr3bFileName(from, to), 'csv'))
        showToast('GSTR-3B CSV summary generated successfully', 'success');
    } catch (err) {
      showToast(`GSTR-3B export failed: ${errorText(err)}`, 'error');
    }
  };

  const textSummary = async () => {
    setOpen(false);
    try {
      const text = await buildDailySummary();
      if (await offerDownload(new Blob([text], { type: 'text/plain' }), dailyTextFileName(to)))
        showToast('Report exported to text', 'success');
    } catch (err) {
      showToast(`Text report export failed: ${errorText(err)}`, 'error');
    }
  };

  return (
    <div className="reports-export" ref={box}>
      <button
        type="button"
        className="btn btn-primary"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <FileDown size={16} aria-hidden="true" /> Export
      </button>
      {open && (
        <div className="reports-export-menu panel" role="menu" aria-label="Choose Format">
          <div className="reports-export-head">Choose Format</div>
          <button type="button" role="menuitem" onClick={() => void gstr1()}>
            GSTR-1 Excel/CSV
          </button>
          <button type="button" role="menuitem" onClick={() => void gstr3b()}>
            GSTR-3B return summary
          </button>
          <button type="button" role="menuitem" onClick={() => void textSummary()}>
            Daily Text Summary
          </button>
        </div>
      )}
    </div>
  );
}

export function ReportsScreen() {
  const [{ from, to }, setPeriod] = useState(() => defaultPeriod());
  const [tab, setTab] = useState<ReportTab>('daily');
  const [opened, setOpened] = useState<ReadonlySet<ReportTab>>(() => new Set(['daily']));
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<ProfitSort>(INITIAL_PROFIT_SORT);
  const { data, loading } = useReports(from, to);
  const today = localIsoDate();
  const isOwner = useSessionStore((s) => s.user?.role === 'SUPERADMIN');

  const show = useCallback((next: ReportTab) => {
    setTab(next);
    setOpened((o) => (o.has(next) ? o : new Set(o).add(next)));
  }, []);

  const changeFrom = (value: string) => {
    if (value && value <= to) setPeriod({ from: value, to });
  };
  const changeTo = (value: string) => {
    if (value && value >= from && value <= today) setPeriod({ from, to: value });
  };

  return (
    <div className="report-screen reports-screen" data-screen="reports" data-loading={loading}>
      <header className="page-head report-head">
        <div>
          <h2 className="page-title">
            <BarChart3 size={22} aria-hidden="true" /> Performance Analytics
            {loading && <Loader2 size={18} className="spin" aria-label="Loading" />}
          </h2>
          <p className="page-sub">Executive statements, margins, CRM insights, and dynamic tax exports</p>
        </div>
        <div className="report-period" role="group" aria-label="Period">
          <span>Period:</span>
          <input
            type="date"
            aria-label="From date"
            value={from}
            max={to}
            onChange={(e) => changeFrom(e.target.value)}
          />
          <span>to</span>
          <input
            type="date"
            aria-label="To date"
            value={to}
            min={from}
            max={today}
            onChange={(e) => changeTo(e.target.value)}
          />
          <ExportMenu from={from} to={to} data={data} />
        </div>
      </header>

      <div className="inventory-tabs reports-tabs" role="tablist" aria-label="Reports">
        {REPORT_TABS.filter(([id]) => isOwner || !OWNER_TABS.includes(id)).map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`reports-tab-${id}`}
            aria-selected={tab === id}
            className={tab === id ? 'active' : undefined}
            onClick={() => show(id)}
          >
            {label}
          </button>
        ))}
      </div>

      <div role="tabpanel" aria-labelledby={`reports-tab-${tab}`} className="reports-body">
        {tab === 'daily' && <DailyPerformanceTab data={data} day={to} />}
        {tab === 'pnl' && <ProfitLossTab data={data} />}
        {tab === 'heatmap' && <SalesHeatmapTab data={data} from={from} to={to} />}
        {tab === 'profitability' && (
          <ProductProfitabilityTab
            data={data}
            search={search}
            onSearch={setSearch}
            sort={sort}
            onSort={(column) => setSort((s) => nextProfitSort(s, column))}
          />
        )}
        {tab === 'crm' && <CrmLoyaltyTab data={data} />}
        {tab === 'auditLog' && isOwner && <AuditLogTab />}
        {HOSTED.map(
          (id) =>
            opened.has(id) && (
              <div key={id} hidden={tab !== id} data-tab={id}>
                {id === 'gst' ? <GstReturnCompiler /> : id === 'bills' ? <BillHistoryPanel /> : <AuditPanel />}
              </div>
            ),
        )}
      </div>
    </div>
  );
}
