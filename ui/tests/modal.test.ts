// @vitest-environment jsdom
// The one dialog shell: which presses close it, where focus goes, and that its clicks stay inside.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createElement, useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal, type ModalProps } from '../src/shared/Modal';

afterEach(cleanup);

type Options = Omit<ModalProps, 'onClose' | 'children'>;

/** A page with an opener button, a bystander button and, once opened, the dialog. */
function Page({ options, onClose, inside }: { options: Options; onClose?: () => void; inside?: ReactNode }) {
  const [open, setOpen] = useState(false);
  const close = () => {
    onClose?.();
    setOpen(false);
  };
  return createElement(
    'div',
    { 'data-testid': 'page' },
    createElement('button', { type: 'button', onClick: () => setOpen(true) }, 'Open'),
    createElement('button', { type: 'button' }, 'Elsewhere'),
    open &&
      createElement(
        Modal,
        { ...options, labelledBy: 'title', onClose: close },
        createElement('h2', { id: 'title' }, 'Title'),
        createElement('p', null, 'Body text'),
        inside,
      ),
  );
}

function openPage(options: Options = {}, inside?: ReactNode) {
  const onClose = vi.fn();
  const pageClicked = vi.fn();
  render(createElement('div', { onClick: pageClicked }, createElement(Page, { options, onClose, inside })));
  const opener = screen.getByRole('button', { name: 'Open' });
  opener.focus();
  fireEvent.click(opener);
  pageClicked.mockClear();
  return { onClose, pageClicked, opener, dialog: () => screen.queryByRole('dialog', { name: 'Title' }) };
}

describe('Modal', () => {
  it('is a modal dialog named by its title', () => {
    const { dialog } = openPage();
    expect(dialog()?.getAttribute('aria-modal')).toBe('true');
    expect(dialog()?.textContent).toContain('Body text');
  });

  it.each([
    ['closes on Escape by default', {}, 1],
    ['stays on Escape when it takes no keyboard input', { escape: false }, 0],
  ])('%s', (_, options: Options, closed) => {
    const { onClose, dialog } = openPage(options);
    fireEvent.keyDown(screen.getByText('Body text'), { key: 'Enter' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByText('Body text'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(closed);
    expect(dialog() === null).toBe(closed === 1);
  });

  it('Escape closes only the dialog on top', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    render(
      createElement(
        Modal,
        { onClose: outer, label: 'Outer' },
        createElement(Modal, { onClose: inner, label: 'Inner' }, createElement('p', null, 'Inner body')),
      ),
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(inner).toHaveBeenCalledOnce();
    expect(outer).not.toHaveBeenCalled();
  });

  it('takes focus on opening and hands it back to the opener on closing', () => {
    const { opener, dialog } = openPage();
    expect(dialog()?.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement as Element, { key: 'Escape' });
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('leaves focus on a field that asked for it, and still hands it back', () => {
    const field = createElement('input', { 'aria-label': 'Name', autoFocus: true });
    const { opener } = openPage({}, field);
    expect(document.activeElement).toBe(screen.getByLabelText('Name'));
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(document.activeElement).toBe(opener);
  });

  it.each([
    // backdrop rule, closes on a backdrop click, closes on a click inside
    ['closes', {}, true, false],
    ['stays', { backdrop: 'stays' as const }, false, false],
    ['closes on any click', { anyClickCloses: true }, true, true],
  ])('backdrop that %s', (_, options: Options, byBackdrop, byInside) => {
    const first = openPage(options);
    fireEvent.click(screen.getByText('Body text'));
    expect(first.dialog() === null).toBe(byInside);
    expect(first.pageClicked).not.toHaveBeenCalled();
    cleanup();

    const second = openPage(options);
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(second.dialog() === null).toBe(byBackdrop);
    // A dialog's clicks never reach what it sits over.
    expect(second.pageClicked).not.toHaveBeenCalled();
  });

  it('as a drop-down has no backdrop, is not modal, and closes on a press outside it only', () => {
    const { onClose, dialog } = openPage({ backdrop: 'none' });
    expect(document.querySelector('.modal-backdrop')).toBeNull();
    expect(dialog()?.hasAttribute('aria-modal')).toBe(false);
    fireEvent.mouseDown(screen.getByText('Body text'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Elsewhere' }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(dialog()).toBeNull();
  });

  it('as a drop-down counts its boundary as inside', () => {
    const onClose = vi.fn();
    function Anchored() {
      const [box, setBox] = useState<HTMLDivElement | null>(null);
      return createElement(
        'div',
        null,
        createElement(
          'div',
          { ref: setBox },
          createElement('button', { type: 'button' }, 'Toggle'),
          box &&
            createElement(Modal, { onClose, label: 'Menu', backdrop: 'none', boundary: { current: box } }, 'Entries'),
        ),
        createElement('button', { type: 'button' }, 'Outside'),
      );
    }
    render(createElement(Anchored));
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Toggle' }));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Outside' }));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('as a form submits through its handler', () => {
    const onSubmit = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    render(
      createElement(
        Modal,
        { onClose: () => {}, label: 'Form', onSubmit },
        createElement('input', { 'aria-label': 'Field', required: true }),
        createElement('button', { type: 'submit' }, 'Save'),
      ),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(onSubmit).toHaveBeenCalledOnce();
  });
});
