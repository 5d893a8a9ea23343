// A 32 px picture that opens full size. Its clicks never reach what it sits on (a search result
// or a cart row would otherwise add or select the product), the enlarged view's included: React
// passes portal events up to the component's ancestors.
import { useState, type MouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { Package } from 'lucide-react';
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
  const close = (event: MouseEvent) => {
    event.stopPropagation();
    setZoomed(false);
  };

  return (
    <>
      <span className={url ? 'zoom-thumb zoom-thumb-shown' : 'zoom-thumb'} onClick={open}>
        {url ? <img src={url} alt={alt} /> : <Package size={16} aria-hidden="true" className="zoom-thumb-icon" />}
      </span>
      {zoomed &&
        url &&
        createPortal(
          <div className="zoom-view" role="dialog" aria-label={alt || 'Product picture'} onClick={close}>
            <img src={url} alt={alt} />
          </div>,
          document.body,
        )}
    </>
  );
}
