// A 32 px picture that opens full size. Its clicks never reach what it sits on (a search result
// or a cart row would otherwise add or select the product); the enlarged view, a dialog, keeps its
// clicks to itself as every dialog does, though React passes portal events up to its ancestors.
import { useState, type MouseEvent } from 'react';
import { Package } from 'lucide-react';
import { Modal } from '../shared/Modal';
import { useProductImage } from './ProductThumbnail';
import './productImages.css';

export interface ZoomableThumbnailProps {
  imageKey?: string | null;
  alt?: string;
}

export function ZoomableThumbnail({ imageKey, alt = '' }: ZoomableThumbnailProps) {
  const { url } = useProductImage(imageKey);
  const [zoomed, setZoomed] = useState(false);

  const open = (event: MouseEvent) => {
    event.stopPropagation();
    if (url) setZoomed(true);
  };

  return (
    <>
      <span className={url ? 'zoom-thumb zoom-thumb-shown' : 'zoom-thumb'} onClick={open}>
        {url ? <img src={url} alt={alt} /> : <Package size={16} aria-hidden="true" className="zoom-thumb-icon" />}
      </span>
      {zoomed && url && (
        <Modal
          onClose={() => setZoomed(false)}
          label={alt || 'Product picture'}
          anyClickCloses
          portal
          backdropClassName="zoom-view"
          className="zoom-panel"
        >
          <img src={url} alt={alt} />
        </Modal>
      )}
    </>
  );
}
