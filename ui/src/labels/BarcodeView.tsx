// A barcode drawn on screen, redrawn whenever what it shows changes.
import { useEffect, useRef, useState } from 'react';
import { toCanvas } from 'bwip-js/browser';

interface Props {
  value: string;
  format?: string;
  showText?: boolean;
  height?: number;
  scale?: number;
}

/** "EAN-13" draws as ean13, "CODE128" as code128: the encoder's own names. */
export function viewSymbology(format: string): string {
  return format.toLowerCase().replace(/-/g, '');
}

export function BarcodeView({ value, format = 'CODE128', showText = true, height = 10, scale = 2 }: Props) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [invalid, setInvalid] = useState(false);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || value === '') return;
    try {
      toCanvas(canvas, {
        bcid: viewSymbology(format),
        text: value,
        scale,
        height,
        includetext: showText,
        textxalign: 'center',
        backgroundcolor: 'FFFFFF',
      });
      setInvalid(false);
    } catch (err) {
      console.warn('[labels] Barcode could not be drawn:', err instanceof Error ? err.message : err);
      setInvalid(true);
    }
  }, [value, format, showText, height, scale]);

  if (value === '') return null;
  return (
    <>
      <canvas ref={canvasRef} className="barcode-view" hidden={invalid} />
      {invalid && <span className="barcode-invalid">Invalid barcode: {value}</span>}
    </>
  );
}
