// A figure card of the reports screen: a label, the amount and a line under it.
import type { ReactNode } from 'react';
import { useCurrency } from '../../shared/currency';

export type Tone = 'green' | 'red' | 'yellow' | 'blue' | 'accent';

export function ReportCard(props: {
  label: string;
  amount: number;
  tone?: Tone;
  sign?: string;
  edge?: Tone;
  children: ReactNode;
}) {
  const { format } = useCurrency();
  return (
    <article
      className={`panel stat-card${props.edge ? ` edge-${props.edge}` : ''}`}
      aria-label={props.label}
      data-amount={props.amount}
    >
      <span className="stat-card-label">{props.label}</span>
      <strong className={`stat-card-value${props.tone ? ` tone-${props.tone}` : ''}`}>
        {props.sign ?? ''}
        {format(props.amount)}
      </strong>
      <span className="stat-card-line">{props.children}</span>
    </article>
  );
}
