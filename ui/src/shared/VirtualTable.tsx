// A table for long lists: only the rows in view are in the page.
import { useRef, type ReactNode } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import './virtualTable.css';

/**
 * A table that draws only the rows in view, in its own scrolling box. The box and the virtualizer
 * live in one component, so the box is there when the virtualizer first looks for it.
 */
export function VirtualTable<T>({
  head,
  rows,
  empty,
  loading = 'Loading…',
  render,
  rowHeight,
  className = '',
}: {
  head: ReactNode[];
  rows: T[] | null;
  empty: ReactNode;
  /** Shown while `rows` is null. */
  loading?: ReactNode;
  /** One row; `index` is its place in `rows`. */
  render(row: T, index: number): ReactNode;
  /** The height each rendered row keeps (set it on the row too), for the scroll arithmetic. */
  rowHeight: number;
  className?: string;
}) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const virtual = useVirtualizer({
    count: rows?.length ?? 0,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 12,
  });
  const items = virtual.getVirtualItems();
  const top = items.length > 0 ? items[0].start : 0;
  const bottom = items.length > 0 ? virtual.getTotalSize() - items[items.length - 1].end : 0;
  return (
    <div className={`panel virtual-table-box ${className}`} ref={scroller}>
      <table className="virtual-table">
        <thead>
          <tr>{head}</tr>
        </thead>
        <tbody>
          {(rows === null || rows.length === 0) && (
            <tr>
              <td colSpan={head.length} className="table-empty">
                {rows === null ? loading : empty}
              </td>
            </tr>
          )}
          {top > 0 && <tr aria-hidden="true" style={{ height: top }} />}
          {rows && items.map((item) => render(rows[item.index], item.index))}
          {bottom > 0 && <tr aria-hidden="true" style={{ height: bottom }} />}
        </tbody>
      </table>
    </div>
  );
}
