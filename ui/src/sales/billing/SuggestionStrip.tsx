// "AI Suggests:": products the recommendation endpoint proposes for the cart.
import { Sparkles } from 'lucide-react';

interface Props {
  names: string[];
  onPick(name: string): void;
}

export function SuggestionStrip({ names, onPick }: Props) {
  if (names.length === 0) return null;
  return (
    <div className="till-suggestions" aria-label="Suggestions">
      <Sparkles size={15} aria-hidden="true" />
      <span>AI Suggests:</span>
      {names.map((name) => (
        <button key={name} type="button" className="till-chip" onClick={() => onPick(name)}>
          + {name}
        </button>
      ))}
    </div>
  );
}
