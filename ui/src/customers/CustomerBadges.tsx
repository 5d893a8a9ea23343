// The customer cell, the tier and segment badges and the tier card, shared by the customer screens.
import { grouped, segmentColours, tierProgress, tierStyle, TIER_STYLES, type SegmentPlace } from './customerLook';

export function TierBadge({ tier }: { tier: string | null | undefined }) {
  const style = tierStyle(tier);
  const name = tier || 'Bronze';
  return (
    <span
      className="tier-badge"
      data-tier={name}
      style={{ background: style.background, color: style.text, borderColor: style.border }}
    >
      {style.emoji} {name.toUpperCase()}
    </span>
  );
}

export function SegmentBadge({ segment, place }: { segment: string | null | undefined; place: SegmentPlace }) {
  return (
    <span className="segment-badge" data-segment={segment ?? ''} style={segmentColours(segment, place)}>
      {segment ?? ''}
    </span>
  );
}

/** The initial, name and phone (and e-mail when given) of a customer row. */
export function CustomerCell({ name, phone, email }: { name: string; phone: string; email?: string | null }) {
  return (
    <div className="customer-cell">
      <span className="customer-initial" aria-hidden="true">
        {(name || '?').charAt(0).toUpperCase()}
      </span>
      <div>
        <strong>{name}</strong>
        <span>{phone}</span>
        {email ? <span>{email}</span> : null}
      </div>
    </div>
  );
}

/** A customer's tier badge beside the segment badge. */
export function CustomerStatus({
  tier,
  segment,
  place,
}: {
  tier: string | null;
  segment: string | null;
  place: SegmentPlace;
}) {
  return (
    <div className="customer-status">
      <TierBadge tier={tier} />
      <SegmentBadge segment={segment} place={place} />
    </div>
  );
}

export function TierCard({ tier, points }: { tier: string | null | undefined; points: number }) {
  const style = tierStyle(tier);
  const progress = tierProgress(tier, points);
  const name = tier && tier in TIER_STYLES ? tier : 'Bronze';
  return (
    <section className="panel tier-card" aria-label="Tier">
      <header
        className="tier-card-head"
        style={{ background: `linear-gradient(135deg, ${style.gradient[0]}, ${style.gradient[1]})` }}
      >
        <span className="tier-card-emoji" aria-hidden="true">
          {style.emoji}
        </span>
        <div>
          <small>Current Tier</small>
          <strong>{name}</strong>
        </div>
      </header>
      {progress ? (
        <div className="tier-card-body">
          <div className="tier-card-line">
            <span>Progress to {progress.next}</span>
            <span>{grouped(progress.pointsAway)} pts away</span>
          </div>
          <div
            className="tier-bar"
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(progress.percent)}
          >
            <div style={{ width: `${progress.percent}%` }} />
          </div>
          <div className="tier-card-line muted">
            <span>{name}</span>
            <span>{progress.next}</span>
          </div>
          <p className="tier-card-percent">{Math.round(progress.percent)}% complete</p>
        </div>
      ) : (
        <p className="tier-card-body tier-card-max">💎 Maximum Tier Achieved!</p>
      )}
    </section>
  );
}
