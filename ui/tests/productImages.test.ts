// @vitest-environment jsdom
// Product pictures: the indexed-database store, the shrink arithmetic and its refusals, and the
// three widgets. jsdom neither decodes nor draws pictures, so decoding and the canvas are stood in
// for: a test "picture" is a file holding its own size as JSON, and the canvas encodes what it was
// asked to draw. The stored blobs are Node's, which the in-memory indexed database can clone.
import { Blob as NodeBlob } from 'node:buffer';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { subscribeToToasts } from '../src/shared/toast';
import { ProductImageEditor } from '../src/inventory/ProductImageEditor';
import {
  deleteProductImage,
  IMAGE_DB_NAME,
  IMAGE_STORE,
  IMAGE_TOO_LARGE,
  imageFileProblem,
  loadProductImage,
  MAX_UPLOAD_BYTES,
  newImageKey,
  NOT_AN_IMAGE,
  readProductImageBlob,
  saveProductImage,
  shrinkImage,
  shrunkSize,
} from '../src/inventory/productImages';
import { ProductThumbnail } from '../src/inventory/ProductThumbnail';
import { updateProduct } from '../src/inventory/productService';
import { ZoomableThumbnail } from '../src/inventory/ZoomableThumbnail';

vi.mock('../src/inventory/productService', () => ({ updateProduct: vi.fn(async () => null) }));

interface Drawn {
  width: number;
  height: number;
  type: string;
  quality: number;
  drawnAt: number[];
}

let encodeNothing = false;

beforeEach(() => {
  encodeNothing = false;
  vi.mocked(updateProduct).mockReset().mockResolvedValue(null);
  vi.stubGlobal(
    'createImageBitmap',
    vi.fn(async (file: Blob) => {
      const { width, height } = JSON.parse(await file.text()) as { width: number; height: number };
      return { width, height, close: () => {} };
    }),
  );
  let drawnAt: number[] = [];
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => ({ drawImage: (_img: unknown, ...at: number[]) => (drawnAt = at) }) as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(function (
    this: HTMLCanvasElement,
    done,
    type,
    quality,
  ) {
    const drawn: Drawn = {
      width: this.width,
      height: this.height,
      type: type ?? '',
      quality: Number(quality),
      drawnAt,
    };
    done(encodeNothing ? null : (new NodeBlob([JSON.stringify(drawn)], { type }) as unknown as Blob));
  });
});

afterEach(cleanup);

/** A test picture of the given size; `bytes` pads it to an exact file size. */
function picture(width: number, height: number, type = 'image/png', bytes?: number): File {
  const text = JSON.stringify({ width, height });
  return new File([bytes === undefined ? text : text.padEnd(bytes, ' ')], 'photo', { type });
}

async function stored(key: string): Promise<Drawn | null> {
  const blob = await readProductImageBlob(key);
  return blob ? (JSON.parse(await blob.text()) as Drawn) : null;
}

function recordToasts(): string[] {
  const toasts: string[] = [];
  const stop = subscribeToToasts((t) => toasts.push(`${t.type}: ${t.message}`));
  onTestFinished(stop);
  return toasts;
}

describe('picture keys', () => {
  it('are 24 lowercase hexadecimal characters, a new one each time', () => {
    const keys = Array.from({ length: 50 }, newImageKey);
    for (const key of keys) expect(key).toMatch(/^[0-9a-f]{24}$/);
    expect(new Set(keys).size).toBe(50);
  });
});

describe('shrinking', () => {
  it.each([
    [1600, 1200, 400, 300],
    [300, 900, 133, 400],
    [200, 100, 200, 100],
    [400, 400, 400, 400],
    [401, 10, 400, 10],
    [10, 1000, 4, 400],
    [1000, 999, 400, 400],
    [3000, 2000, 400, 267],
  ])('%i × %i is stored as %i × %i', (width, height, w, h) => {
    expect(shrunkSize(width, height)).toEqual({ width: w, height: h });
  });

  it.each([
    [1600, 1200, 400, 300],
    [200, 100, 200, 100],
  ])('draws a %i × %i picture at %i × %i and encodes it as JPEG at quality 0.7', async (width, height, w, h) => {
    const out = await shrinkImage(picture(width, height));
    expect(out.type).toBe('image/jpeg');
    expect(JSON.parse(await out.text())).toEqual({
      width: w,
      height: h,
      type: 'image/jpeg',
      quality: 0.7,
      drawnAt: [0, 0, w, h],
    });
  });

  it('fails with the decoding and encoding messages', async () => {
    await expect(shrinkImage(new File(['not a picture'], 'x.png', { type: 'image/png' }))).rejects.toThrow(
      /^Failed to decode image$/,
    );
    encodeNothing = true;
    await expect(shrinkImage(picture(10, 10))).rejects.toThrow(/^Failed to encode image$/);
  });
});

describe('what may be uploaded', () => {
  it.each([
    { name: 'a picture of exactly 5 MB', file: () => picture(800, 600, 'image/png', MAX_UPLOAD_BYTES), problem: null },
    {
      name: 'one byte more',
      file: () => picture(800, 600, 'image/png', MAX_UPLOAD_BYTES + 1),
      problem: IMAGE_TOO_LARGE,
    },
    { name: 'a text file', file: () => new File(['hello'], 'a.txt', { type: 'text/plain' }), problem: NOT_AN_IMAGE },
    { name: 'a file of unknown type', file: () => new File(['hello'], 'a', { type: '' }), problem: NOT_AN_IMAGE },
    { name: 'a JPEG', file: () => picture(10, 10, 'image/jpeg'), problem: null },
  ])('$name: $problem', async ({ file, problem }) => {
    expect(imageFileProblem(file())).toBe(problem);
    const key = newImageKey();
    if (problem) {
      await expect(saveProductImage(key, file())).rejects.toThrow(problem);
      expect(await readProductImageBlob(key)).toBeNull();
    } else {
      await expect(saveProductImage(key, file())).resolves.toBe(key);
      expect(await stored(key)).toMatchObject({ type: 'image/jpeg' });
    }
  });

  it('has the messages of the product form', () => {
    expect([IMAGE_TOO_LARGE, NOT_AN_IMAGE]).toEqual(['Image too large (max 5MB)', 'Only image files allowed']);
  });
});

describe('the picture store', () => {
  it('creates the database with its one store keyed by key', async () => {
    await saveProductImage('a'.repeat(24), picture(10, 10));
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open(IMAGE_DB_NAME);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error('the picture database could not be opened'));
    });
    expect([
      db.version,
      [...db.objectStoreNames],
      db.transaction(IMAGE_STORE).objectStore(IMAGE_STORE).keyPath,
    ]).toEqual([1, ['product-images'], 'key']);
    db.close();
  });

  it('saves, replaces under the same key, reads and deletes', async () => {
    const [first, second] = [newImageKey(), newImageKey()];
    await saveProductImage(first, picture(1600, 1200));
    await saveProductImage(second, picture(50, 50));
    expect(await stored(first)).toMatchObject({ width: 400, height: 300 });

    await saveProductImage(first, picture(300, 900));
    expect(await stored(first)).toMatchObject({ width: 133, height: 400 });
    expect(await stored(second)).toMatchObject({ width: 50, height: 50 });

    await deleteProductImage(first);
    expect(await stored(first)).toBeNull();
    expect(await loadProductImage(first)).toBeNull();
    expect(await stored(second)).toMatchObject({ width: 50, height: 50 });
  });

  it('hands out one address per key, releasing the previous one', async () => {
    const revoke = vi.spyOn(URL, 'revokeObjectURL');
    const key = newImageKey();
    await saveProductImage(key, picture(10, 10));
    const url = await loadProductImage(key);
    expect(url).toMatch(/^blob:/);
    expect(revoke).not.toHaveBeenCalledWith(url);
    const next = await loadProductImage(key);
    expect(next).not.toBe(url);
    expect(revoke).toHaveBeenCalledWith(url);
  });

  it('reads nothing for an unknown or empty key', async () => {
    expect(await loadProductImage(newImageKey())).toBeNull();
    expect(await loadProductImage('')).toBeNull();
  });

  it('reports a storage failure on save and delete, and reads it as no picture', async () => {
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new DOMException('storage is off', 'InvalidStateError');
    });
    await expect(saveProductImage('k', picture(10, 10))).rejects.toThrow('storage is off');
    await expect(deleteProductImage('k')).rejects.toThrow('storage is off');
    expect(await loadProductImage('k')).toBeNull();
  });
});

describe('ZoomableThumbnail', () => {
  it('opens the enlarged picture on click without the click reaching the row, and closes on a click', async () => {
    const key = newImageKey();
    await saveProductImage(key, picture(900, 600));
    const rowClicked = vi.fn();
    render(
      createElement(
        'div',
        { onClick: rowClicked, 'data-testid': 'row' },
        createElement(ZoomableThumbnail, { imageKey: key, alt: 'Ghee' }),
      ),
    );

    const thumb = await screen.findByRole('img', { name: 'Ghee' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(thumb);
    const zoom = screen.getByRole('dialog');
    expect(zoom.querySelector('img')?.getAttribute('src')).toBe(thumb.getAttribute('src'));

    fireEvent.click(zoom);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(rowClicked).not.toHaveBeenCalled();

    // The row itself still takes its own clicks.
    fireEvent.click(screen.getByTestId('row'));
    expect(rowClicked).toHaveBeenCalledOnce();
  });

  it.each([
    { name: 'no key', key: '' },
    { name: 'a key with no stored picture', key: 'f'.repeat(24) },
  ])('shows the empty box for $name, which opens nothing and swallows its click', async ({ key }) => {
    const rowClicked = vi.fn();
    const { container } = render(
      createElement('div', { onClick: rowClicked }, createElement(ZoomableThumbnail, { imageKey: key })),
    );
    const box = container.querySelector('.zoom-thumb') as HTMLElement;
    await act(async () => {});
    expect(box.querySelector('svg')).not.toBeNull();
    expect(box.querySelector('img')).toBeNull();
    fireEvent.click(box);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(rowClicked).not.toHaveBeenCalled();
  });
});

describe('ProductThumbnail', () => {
  it('shows the grey box without a picture and the picture once it is read', async () => {
    const key = newImageKey();
    await saveProductImage(key, picture(10, 10));
    const { container, rerender } = render(
      createElement(ProductThumbnail, { product: { name: 'Salt', image_key: null } }),
    );
    expect(container.querySelector('.product-thumb-empty')).not.toBeNull();
    rerender(createElement(ProductThumbnail, { product: { name: 'Salt', image_key: key } }));
    expect((await screen.findByRole('img', { name: 'Salt' })).getAttribute('src')).toMatch(/^blob:/);
  });
});

describe('ProductImageEditor', () => {
  const chooseFile = (container: HTMLElement, file: File) => {
    const input = container.querySelector('input[type="file"]') as HTMLInputElement;
    expect(input.accept).toBe('image/*');
    fireEvent.change(input, { target: { files: [file] } });
    return input;
  };

  it('uploads for a saved product: stores the picture, writes a new key to the row and shows it', async () => {
    const toasts = recordToasts();
    const onChange = vi.fn();
    const { container } = render(createElement(ProductImageEditor, { product: { id: 7, image_key: '' }, onChange }));
    expect(screen.getByText('No image')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Upload' })).toBeTruthy();

    chooseFile(container, picture(1600, 1200));
    await waitFor(() => expect(toasts).toEqual(['success: Image uploaded']));
    const key = onChange.mock.calls[0][0] as string;
    expect(key).toMatch(/^[0-9a-f]{24}$/);
    expect(updateProduct).toHaveBeenCalledExactlyOnceWith(7, { image_key: key });
    expect(await stored(key)).toMatchObject({ width: 400, height: 300 });
    await waitFor(() => expect(container.querySelector('img.image-editor-picture')).not.toBeNull());
    expect(screen.getByRole('button', { name: 'Remove image' })).toBeTruthy();
  });

  it('replaces the picture of a product that has one under the same key, and takes the same file again', async () => {
    const toasts = recordToasts();
    const key = newImageKey();
    await saveProductImage(key, picture(50, 50));
    const onChange = vi.fn();
    const { container } = render(createElement(ProductImageEditor, { product: { id: 3, image_key: key }, onChange }));
    await waitFor(() => expect(container.querySelector('img.image-editor-picture')).not.toBeNull());

    const input = chooseFile(container, picture(300, 900));
    await waitFor(() => expect(toasts).toEqual(['success: Image uploaded']));
    expect(input.value).toBe('');
    expect(onChange).toHaveBeenCalledExactlyOnceWith(key);
    expect(updateProduct).toHaveBeenCalledExactlyOnceWith(3, { image_key: key });
    expect(await stored(key)).toMatchObject({ width: 133, height: 400 });
  });

  it('stores the picture of an unsaved product at once, and keeps its key for a second upload', async () => {
    const toasts = recordToasts();
    const onChange = vi.fn();
    const { container } = render(createElement(ProductImageEditor, { product: {}, onChange }));
    chooseFile(container, picture(20, 20));
    await waitFor(() => expect(onChange).toHaveBeenCalledTimes(1));
    chooseFile(container, picture(30, 30));
    await waitFor(() => expect(onChange).toHaveBeenCalledTimes(2));
    const [[first], [second]] = onChange.mock.calls as [string][];
    expect(second).toBe(first);
    expect(await stored(first)).toMatchObject({ width: 30, height: 30 });
    expect(updateProduct).not.toHaveBeenCalled();
    await waitFor(() => expect(toasts).toEqual(['success: Image uploaded', 'success: Image uploaded']));
  });

  it.each([
    {
      name: 'an oversized picture',
      file: () => picture(10, 10, 'image/png', MAX_UPLOAD_BYTES + 1),
      toast: 'error: Image too large (max 5MB)',
    },
    {
      name: 'a non-picture',
      file: () => new File(['x'], 'notes.txt', { type: 'text/plain' }),
      toast: 'error: Only image files allowed',
    },
    {
      name: 'a picture that cannot be decoded',
      file: () => new File(['x'], 'x.png', { type: 'image/png' }),
      toast: 'error: Upload failed',
    },
  ])('refuses $name with its message and changes nothing', async ({ file, toast }) => {
    const toasts = recordToasts();
    const onChange = vi.fn();
    const { container } = render(createElement(ProductImageEditor, { product: { id: 7, image_key: '' }, onChange }));
    const input = chooseFile(container, file());
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(input.value).toBe('');
    expect(onChange).not.toHaveBeenCalled();
    expect(updateProduct).not.toHaveBeenCalled();
    expect(screen.getByText('No image')).toBeTruthy();
  });

  it('keeps the stored picture and the row when the key cannot be written', async () => {
    const toasts = recordToasts();
    vi.mocked(updateProduct).mockRejectedValueOnce(new Error('database locked'));
    const onChange = vi.fn();
    const { container } = render(createElement(ProductImageEditor, { product: { id: 7, image_key: '' }, onChange }));
    chooseFile(container, picture(10, 10));
    await waitFor(() => expect(toasts).toEqual(['error: Upload failed']));
    const key = vi.mocked(updateProduct).mock.calls[0][1].image_key as string;
    expect(await stored(key)).not.toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Upload' })).toHaveProperty('disabled', false);
  });

  it('removes after confirmation: deletes the picture, empties the key and shows the empty state', async () => {
    const toasts = recordToasts();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const key = newImageKey();
    await saveProductImage(key, picture(10, 10));
    const onChange = vi.fn();
    render(createElement(ProductImageEditor, { product: { id: 5, image_key: key }, onChange }));

    fireEvent.click(await screen.findByRole('button', { name: 'Remove image' }));
    await waitFor(() => expect(toasts).toEqual(['info: Image removed']));
    expect(confirm).toHaveBeenCalledWith('Remove this product image?');
    expect(updateProduct).toHaveBeenCalledExactlyOnceWith(5, { image_key: '' });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(null);
    expect(await stored(key)).toBeNull();
    await waitFor(() => expect(screen.getByText('No image')).toBeTruthy());
  });

  it('keeps the picture when the removal is declined', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(false);
    const key = newImageKey();
    await saveProductImage(key, picture(10, 10));
    render(createElement(ProductImageEditor, { product: { id: 5, image_key: key } }));
    fireEvent.click(await screen.findByRole('button', { name: 'Remove image' }));
    await act(async () => {});
    expect(updateProduct).not.toHaveBeenCalled();
    expect(await stored(key)).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Remove image' })).toBeTruthy();
  });
});
