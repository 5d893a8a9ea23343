// The one dialog shell: a dimmed backdrop, the dialog named by its title, Escape, and focus taken
// in on opening and handed back on closing. Clicks inside never reach what the dialog sits over.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type FormEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';

export interface ModalProps {
  /** Dismissal by the user: Escape, the backdrop or a press outside, as the props below allow. */
  onClose(): void;
  /** Id of the element holding the title, which names the dialog. */
  labelledBy?: string;
  /** The dialog's name when it shows no title. */
  label?: string;
  /**
   * What lies around the dialog:
   * 'closes' — a dimmed backdrop, and a click on it closes the dialog;
   * 'stays' — a dimmed backdrop that ignores clicks;
   * 'none' — nothing: a drop-down, not modal, that a press outside `boundary` closes.
   */
  backdrop?: 'closes' | 'stays' | 'none';
  /** For a drop-down: the box that counts as inside besides the dialog (its toggle, say). */
  boundary?: RefObject<HTMLElement | null>;
  /** Escape closes it; off for a dialog that takes no keyboard input. */
  escape?: boolean;
  /** A click anywhere, the dialog itself included, closes it (an enlarged picture). */
  anyClickCloses?: boolean;
  role?: 'dialog' | 'alertdialog';
  className?: string;
  backdropClassName?: string;
  style?: CSSProperties;
  /** Makes the dialog a form with this submit handler; the handler checks the fields, not the browser. */
  onSubmit?(e: FormEvent<HTMLFormElement>): void;
  /** Rendered at the end of the document's body rather than in place. */
  portal?: boolean;
  children?: ReactNode;
}

// Open dialogs in the order they opened. Escape goes to the one on top: the latest of those with
// no open dialog inside them (a dialog drawn inside another opens before it).
const openPanels: HTMLElement[] = [];

function onTop(panel: HTMLElement | null): boolean {
  const innermost = openPanels.filter((p) => !openPanels.some((q) => q !== p && p.contains(q)));
  return panel !== null && innermost.at(-1) === panel;
}

export function Modal({
  onClose,
  labelledBy,
  label,
  backdrop = 'closes',
  boundary,
  escape = true,
  anyClickCloses = false,
  role = 'dialog',
  className = 'modal',
  backdropClassName = 'modal-backdrop',
  style,
  onSubmit,
  portal = false,
  children,
}: ModalProps) {
  const panel = useRef<HTMLElement | null>(null);
  const setPanel = useCallback((node: HTMLElement | null) => {
    panel.current = node;
  }, []);
  // Read while rendering: by the time effects run, a field inside may have taken focus already.
  const [opener] = useState(() => document.activeElement);
  const close = useRef(onClose);
  useLayoutEffect(() => {
    close.current = onClose;
  });

  useEffect(() => {
    const el = panel.current;
    if (el) openPanels.push(el);
    if (el && !el.contains(document.activeElement)) el.focus({ preventScroll: true });
    return () => {
      if (el) openPanels.splice(openPanels.indexOf(el), 1);
      if (opener instanceof HTMLElement && opener !== document.body && opener.isConnected) {
        opener.focus({ preventScroll: true });
      }
    };
  }, [opener]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!escape || e.key !== 'Escape' || !onTop(panel.current)) return;
      e.preventDefault();
      close.current();
    };
    const onPress = (e: globalThis.MouseEvent) => {
      const target = e.target as Node | null;
      if (panel.current?.contains(target) || boundary?.current?.contains(target)) return;
      close.current();
    };
    window.addEventListener('keydown', onKey);
    if (backdrop === 'none') document.addEventListener('mousedown', onPress);
    return () => {
      window.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onPress);
    };
  }, [escape, backdrop, boundary]);

  const common = {
    ref: setPanel,
    className,
    role,
    'aria-modal': backdrop === 'none' ? undefined : true,
    'aria-labelledby': labelledBy,
    'aria-label': label,
    tabIndex: -1,
    // Focus rests on the dialog itself only as a starting point; it is not a control to ring.
    style: { outline: 'none', ...style },
  };
  const body = onSubmit ? (
    <form {...common} noValidate onSubmit={onSubmit}>
      {children}
    </form>
  ) : (
    <div {...common}>{children}</div>
  );

  let shown: ReactNode = body;
  if (backdrop !== 'none') {
    const onClick = (e: MouseEvent) => {
      e.stopPropagation();
      if (anyClickCloses || (backdrop === 'closes' && e.target === e.currentTarget)) close.current();
    };
    shown = (
      <div className={backdropClassName} onClick={onClick}>
        {body}
      </div>
    );
  }
  return portal ? createPortal(shown, document.body) : shown;
}
