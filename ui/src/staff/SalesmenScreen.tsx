// The sales team: today's ranking, the register of active salesmen, and their form.
import { useCallback, useEffect, useState } from 'react';
import { Pencil, Trash2, Trophy, UserPlus, Users } from 'lucide-react';
import { useSessionStore } from '../access/sessionStore';
import { isManager } from '../access/userService';
import { useCurrency } from '../shared/currency';
import { RemoveSalesmanDialog } from './RemoveSalesmanDialog';
import { SalesmanFormDialog } from './SalesmanFormDialog';
import { getSalesmenTodayStats, type Salesman, type SalesmanTodayStats } from './salesmanService';
import './salesmen.css';

type Editing = { salesman: Salesman | null } | null;

export function SalesmenScreen() {
  const { format } = useCurrency();
  const seesAllocations = useSessionStore((s) => isManager(s.user?.role));
  const [rows, setRows] = useState<SalesmanTodayStats[]>([]);
  const [editing, setEditing] = useState<Editing>(null);
  const [removing, setRemoving] = useState<Salesman | null>(null);

  const load = useCallback(async () => {
    try {
      setRows(await getSalesmenTodayStats());
    } catch (err) {
      console.error('[salesmen] The sales team could not be read:', err);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const afterChange = () => {
    setEditing(null);
    setRemoving(null);
    void load();
  };

  return (
    <div className="salesmen-screen">
      <header className="page-head salesmen-head">
        <div>
          <h2 className="page-title">Sales Team</h2>
          <p className="page-sub">Manage salesmen profiles and track real-time commission stats</p>
        </div>
        <button type="button" className="btn btn-primary" onClick={() => setEditing({ salesman: null })}>
          <UserPlus size={16} aria-hidden="true" /> Register Salesman
        </button>
      </header>

      {rows.length > 0 && (
        <div className="salesmen-cards">
          {rows.slice(0, 4).map((row, i) => (
            <article key={row.id} className={`panel salesman-card rank-${i + 1}`} data-salesman={row.name}>
              <span className="salesman-card-rank">
                <Trophy size={14} aria-hidden="true" /> Performance Rank #{i + 1}
              </span>
              <h3 className="salesman-card-name">{row.name}</h3>
              <dl>
                <div>
                  <dt>Today&apos;s Sales</dt>
                  <dd>{format(row.today_sales)}</dd>
                </div>
                <div>
                  <dt>Commission</dt>
                  <dd>{format(row.today_commission)}</dd>
                </div>
              </dl>
            </article>
          ))}
        </div>
      )}

      <section className="panel salesmen-table-panel">
        <table className="salesmen-table">
          <thead>
            <tr>
              <th>#</th>
              <th>Salesman Profile</th>
              <th>Base Salary</th>
              <th>Comm. Rate</th>
              <th>Today&apos;s Revenue</th>
              <th>Bills</th>
              <th>Earned Today</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td colSpan={8} className="salesmen-empty">
                  <Users size={28} aria-hidden="true" />
                  <strong>No salesmen profiles registered</strong>
                  <span>Register your team to track performance</span>
                </td>
              </tr>
            ) : (
              rows.map((row, i) => (
                <tr key={row.id} data-salesman={row.name}>
                  <td>
                    <span className={`salesman-rank${i < 3 ? ' top' : ''}`}>{i + 1}</span>
                  </td>
                  <td>
                    <div className="salesman-profile">
                      <strong>{row.name}</strong>
                      <span>{row.phone ? row.phone : 'NO PHONE'}</span>
                    </div>
                  </td>
                  <td>{format(row.base_salary ?? 0)}</td>
                  <td>{row.default_commission_pct ?? 0}%</td>
                  <td>{format(row.today_sales)}</td>
                  <td>{row.today_bills}</td>
                  <td>{format(row.today_commission)}</td>
                  <td>
                    <div className="salesman-actions">
                      <button
                        type="button"
                        className="icon-button"
                        title="Edit"
                        aria-label="Edit"
                        onClick={() => setEditing({ salesman: row })}
                      >
                        <Pencil size={16} />
                      </button>
                      <button
                        type="button"
                        className="icon-button danger"
                        title="Remove"
                        aria-label="Remove"
                        onClick={() => setRemoving(row)}
                      >
                        <Trash2 size={16} />
                      </button>
                    </div>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>

      {editing && (
        <SalesmanFormDialog
          salesman={editing.salesman}
          seesAllocations={seesAllocations}
          onSaved={afterChange}
          onClose={() => setEditing(null)}
        />
      )}
      {removing && (
        <RemoveSalesmanDialog salesman={removing} onRemoved={afterChange} onClose={() => setRemoving(null)} />
      )}
    </div>
  );
}
