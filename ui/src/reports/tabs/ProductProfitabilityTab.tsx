// Every product's sales in the period with its profit and margin at today's prices, searchable
// and sortable; only the rows in view are drawn, a catalogue can hold thousands.
import { useMemo } from 'react';
import { useCurrency } from '../../shared/currency';
import { VirtualTable } from '../../shared/VirtualTable';
import { marginTone, profitTable, type ProfitSort, type ProfitSortColumn, type ReportsData } from '../reportsData';

const ROW_HEIGHT = 40;
const BADGE = { green: 'badge badge-green', accent: 'badge badge-accent', yellow: 'badge badge-yellow' } as const;

export function ProductProfitabilityTab(props: {
  data: ReportsData;
  search: string;
  onSearch(text: string): void;
  sort: ProfitSort;
  onSort(column: ProfitSortColumn): void;
}) {
  const { format } = useCurrency();
  const { data, search, sort, onSort } = props;
  const rows = useMemo(() => profitTable(data.profitability, search, sort), [data.profitability, search, sort]);
  const sortable = (column: ProfitSortColumn, label: string) => (
    <th
      key={column}
      className="num reports-sortable"
      aria-sort={sort.column === column ? (sort.direction === 'asc' ? 'ascending' : 'descending') : 'none'}
    >
      <button type="button" onClick={() => onSort(column)}>
        {label}
        {sort.column === column ? (sort.direction === 'asc' ? ' ▲' : ' ▼') : ''}
      </button>
    </th>
  );
  return (
    <section className="reports-tab" data-tab="profitability" aria-label="Itemized Product Profitability Analysis">
      <div className="reports-toolbar">
        <h3 className="panel-title">Itemized Product Profitability Analysis</h3>
        <input
          type="search"
          className="reports-search"
          placeholder="Search product description..."
          aria-label="Search product description"
          value={search}
          onChange={(e) => props.onSearch(e.target.value)}
        />
      </div>
      <VirtualTable
        className="reports-profit-list"
        rowHeight={ROW_HEIGHT}
        head={[
          <th key="name">Product Description</th>,
          <th key="category">Category</th>,
          sortable('units_sold', 'Qty Sold'),
          <th key="buy" className="num">
            Buy Price
          </th>,
          <th key="sell" className="num">
            Sell Price
          </th>,
          sortable('revenue', 'Gross Revenue'),
          sortable('profit', 'Net Profit'),
          sortable('margin', 'Margin (%)'),
        ]}
        rows={rows}
        empty="No matching product metrics found"
        render={(p) => (
          <tr key={p.id} data-product={p.name} style={{ height: ROW_HEIGHT }}>
            <td>{p.name}</td>
            <td>{p.category}</td>
            <td className="num">{p.units_sold} units</td>
            <td className="num">{format(p.purchase_price)}</td>
            <td className="num">{format(p.selling_price)}</td>
            <td className="num tone-green">{format(p.revenue)}</td>
            <td className="num tone-green">{format(p.profit)}</td>
            <td className="num">
              <span className={BADGE[marginTone(p.margin)]}>{p.margin.toFixed(1)}%</span>
            </td>
          </tr>
        )}
      />
    </section>
  );
}
