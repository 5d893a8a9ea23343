// The picture square of the product form: upload, replace and remove. A product keeps its key for
// life, so a replaced picture is stored under the same key and the row needs no new value.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { ImageIcon, Upload, X } from 'lucide-react';
import { confirmDialog } from '../shared/confirmDialog';
import { showToast } from '../shared/toast';
import { deleteProductImage, imageFileProblem, newImageKey, saveProductImage } from './productImages';
import { updateProduct } from './productService';
import { useProductImage } from './ProductThumbnail';
import './productImages.css';

export interface ProductImageEditorProps {
  /** The product being edited; without `id` it is not saved yet. */
  product: { id?: number | null; image_key?: string | null };
  /** Called with the key after an upload, with null after a removal. */
  onChange?: (key: string | null) => void;
}

export function ProductImageEditor({ product, onChange }: ProductImageEditorProps) {
  const stored = product.image_key ?? '';
  // The key this editor uploaded under, for as long as the product's own key is what it was then;
  // a form that has not taken the key yet must not get a second key on the next upload.
  const [own, setOwn] = useState<{ forKey: string; key: string | null } | null>(null);
  const key = own?.forKey === stored ? own.key : stored || null;
  const [version, setVersion] = useState(0);
  const { url, loading } = useProductImage(key, version);
  const [uploading, setUploading] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    const problem = imageFileProblem(file);
    if (problem) {
      showToast(problem, 'error');
      if (input.current) input.current.value = '';
      return;
    }
    setUploading(true);
    try {
      const target = key || newImageKey();
      await saveProductImage(target, file);
      if (product.id != null) await updateProduct(product.id, { image_key: target });
      if (alive.current) {
        setOwn({ forKey: stored, key: target });
        setVersion((v) => v + 1);
      }
      showToast('Image uploaded', 'success');
      onChange?.(target);
    } catch (err) {
      console.error('[images] Upload failed:', err);
      showToast('Upload failed', 'error');
    } finally {
      if (alive.current) setUploading(false);
      // Reset, so choosing the same file again still fires a change.
      if (input.current) input.current.value = '';
    }
  };

  const remove = async () => {
    if (!key) return;
    if (!(await confirmDialog('Remove this product image?', 'Remove Image'))) return;
    try {
      await deleteProductImage(key);
      if (product.id != null) await updateProduct(product.id, { image_key: '' });
      if (alive.current) {
        setOwn({ forKey: stored, key: null });
        setVersion((v) => v + 1);
      }
      showToast('Image removed', 'info');
      onChange?.(null);
    } catch (err) {
      console.error('[images] Removal failed:', err);
      showToast('Failed to remove image', 'error');
    }
  };

  return (
    <div className="image-editor">
      {loading ? (
        <div className="image-editor-empty">Loading…</div>
      ) : url ? (
        <>
          <img className="image-editor-picture" src={url} alt="" />
          <button
            type="button"
            className="image-editor-remove"
            title="Remove image"
            aria-label="Remove image"
            onClick={() => void remove()}
          >
            <X size={14} />
          </button>
        </>
      ) : (
        <div className="image-editor-empty">
          <ImageIcon size={32} aria-hidden="true" className="image-editor-icon" />
          <span>No image</span>
        </div>
      )}
      <button type="button" className="image-editor-upload" disabled={uploading} onClick={() => input.current?.click()}>
        {uploading ? (
          'Uploading…'
        ) : (
          <>
            <Upload size={14} aria-hidden="true" /> Upload
          </>
        )}
      </button>
      <input ref={input} type="file" accept="image/*" hidden onChange={(e) => void upload(e)} />
    </div>
  );
}
