// The picture of a product in the inventory list and gallery; a grey box while there is none.
import { useEffect, useState } from 'react';
import { loadProductImage } from './productImages';
import './productImages.css';

/**
 * The displayable address of the picture stored under `key` (null while loading or when there is
 * none). Bump `version` to read the same key again after its picture changed. An answer that
 * arrives after the key changed or the widget went away is dropped.
 */
export function useProductImage(key: string | null | undefined, version = 0): { url: string | null; loading: boolean } {
  const [loaded, setLoaded] = useState<{ tag: string; url: string | null } | null>(null);
  const tag = key ? `${version}:${key}` : '';
  useEffect(() => {
    if (!key) return;
    let alive = true;
    void loadProductImage(key).then((url) => {
      if (alive) setLoaded({ tag: `${version}:${key}`, url });
    });
    return () => {
      alive = false;
    };
  }, [key, version]);
  if (!tag) return { url: null, loading: false };
  return loaded?.tag === tag ? { url: loaded.url, loading: false } : { url: null, loading: true };
}

export interface ProductThumbnailProps {
  product: { name?: string; image_key?: string | null };
}

export function ProductThumbnail({ product }: ProductThumbnailProps) {
  const { url } = useProductImage(product.image_key);
  if (!url) return <div className="product-thumb-empty" aria-hidden="true" />;
  return <img className="product-thumb" src={url} alt={product.name ?? ''} />;
}
