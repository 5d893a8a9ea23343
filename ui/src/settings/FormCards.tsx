// The cards whose fields wait for "Save Changes": the daily report, label printing, the loyalty
// earning rate and the recommendations endpoint.
import { SettingsField } from './SettingsField';
import type { FormCardProps } from './StoreProfileCard';

export function DailyReportCard({ form, problems, change }: FormCardProps) {
  return (
    <section className="panel" aria-labelledby="daily-report-title">
      <h2 id="daily-report-title" className="panel-title">
        Automatic Daily Report
      </h2>
      <label className="switch-row">
        <span>
          <span className="switch-label">Auto Daily Report</span>
          <span className="panel-caption">Generate &amp; notify report at set time</span>
        </span>
        <input
          type="checkbox"
          role="switch"
          checked={form.auto_report === 'true'}
          onChange={(e) => change({ auto_report: e.target.checked ? 'true' : 'false' })}
        />
      </label>
      <SettingsField
        label="Report Time"
        type="time"
        value={form.daily_report_time}
        problem={problems.daily_report_time}
        onChange={(v) => change({ daily_report_time: v })}
      />
    </section>
  );
}

export function LabelPrintingCard({ form, problems, change }: FormCardProps) {
  const box = (label: string, key: 'label_show_price' | 'label_show_mrp') => (
    <label className="check-row">
      <input
        type="checkbox"
        checked={form[key] !== '0'}
        onChange={(e) => change({ [key]: e.target.checked ? '1' : '0' })}
      />
      {label}
    </label>
  );
  return (
    <section className="panel" aria-labelledby="label-printing-title">
      <h2 id="label-printing-title" className="panel-title">
        Label Printing
      </h2>
      <div className="form-grid">
        <SettingsField
          label="Label Width (mm)"
          type="number"
          min={20}
          max={120}
          value={form.label_width || '58'}
          problem={problems.label_width}
          onChange={(v) => change({ label_width: v })}
        />
        <SettingsField
          label="Label Height (mm)"
          type="number"
          min={10}
          max={80}
          value={form.label_height || '30'}
          problem={problems.label_height}
          onChange={(v) => change({ label_height: v })}
        />
      </div>
      {box('Show Price', 'label_show_price')}
      {box('Show MRP', 'label_show_mrp')}
    </section>
  );
}

export function LoyaltyRewardsCard({
  pointsPerRupee,
  problem,
  onChange,
}: {
  pointsPerRupee: string;
  problem?: string;
  onChange(value: string): void;
}) {
  return (
    <section className="panel" aria-labelledby="loyalty-rewards-title">
      <h2 id="loyalty-rewards-title" className="panel-title">
        Loyalty Rewards
      </h2>
      <SettingsField
        label="Points per Rupee"
        type="number"
        min={0}
        step={0.01}
        value={pointsPerRupee}
        problem={problem}
        onChange={onChange}
      />
    </section>
  );
}

export function AiCard({ form, problems, change }: FormCardProps) {
  return (
    <section className="panel" aria-labelledby="ai-title">
      <h2 id="ai-title" className="panel-title">
        AI Recommendations
      </h2>
      <label className="check-row">
        <input
          type="checkbox"
          checked={form.ai_enabled === 'true'}
          onChange={(e) => change({ ai_enabled: e.target.checked ? 'true' : 'false' })}
        />
        Enable AI Recommendations
      </label>
      <SettingsField
        label="AI Endpoint URL"
        placeholder="https://recommend.example.com/recommend"
        value={form.ai_endpoint}
        problem={problems.ai_endpoint}
        onChange={(v) => change({ ai_endpoint: v })}
      />
    </section>
  );
}
