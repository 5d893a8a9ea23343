// Label printer and template preferences; every change is kept at once.
import { LayoutTemplate, Printer, Ruler, Settings2 } from 'lucide-react';
import { useLabelSettingsStore, type PaperSize, type PrinterTarget, type TemplateToggle } from './labelSettingsStore';
import './labels.css';

const TARGETS: ReadonlyArray<[PrinterTarget, string]> = [
  ['BROWSER', 'Browser Print (System Default)'],
  ['SYSTEM', 'System Printer (Native/ZPL)'],
  ['NETWORK', 'Network IP (Socket)'],
];

const SIZES: ReadonlyArray<[PaperSize, string]> = [
  ['50x25', 'Thermal Roll (50x25mm)'],
  ['38x25', 'Thermal Roll (38x25mm)'],
  ['A4', 'A4 Sheet (Laser/Inkjet)'],
];

const SWITCHES: ReadonlyArray<[TemplateToggle, string, string]> = [
  ['showLogo', 'Show Store Logo', 'Print the store logo on the label'],
  ['showMRP', 'Show MRP', 'Print the Maximum Retail Price'],
  ['showQR', 'Show QR Code', 'Instead of a standard barcode'],
  ['showShelfLocation', 'Show Shelf Location', 'Useful for warehouse stock labels'],
];

export function LabelSettingsScreen() {
  const s = useLabelSettingsStore();

  return (
    <div className="labels-screen" data-screen="label-settings">
      <header className="page-head">
        <h2 className="page-title">Label Print Settings</h2>
        <p className="page-sub">Configure printer hardware and label template preferences</p>
      </header>

      <div className="labels-panels">
        <section className="panel labels-settings" aria-labelledby="labels-hardware-title">
          <h3 id="labels-hardware-title" className="panel-title">
            <Settings2 size={16} aria-hidden="true" /> Hardware Configuration
          </h3>
          <fieldset className="labels-choice">
            <legend>
              <Printer size={14} aria-hidden="true" /> Printer Target
            </legend>
            {TARGETS.map(([value, text]) => (
              <label key={value} className="labels-option">
                <input
                  type="radio"
                  name="printer-target"
                  value={value}
                  checked={s.printerTarget === value}
                  onChange={() => s.setPrinterTarget(value)}
                />
                {text}
              </label>
            ))}
            <p className="panel-caption">Determines how the print job is sent to the printer.</p>
          </fieldset>
          <fieldset className="labels-choice">
            <legend>
              <Ruler size={14} aria-hidden="true" /> Paper Size
            </legend>
            {SIZES.map(([value, text]) => (
              <label key={value} className="labels-option">
                <input
                  type="radio"
                  name="paper-size"
                  value={value}
                  checked={s.paperSize === value}
                  onChange={() => s.setPaperSize(value)}
                />
                {text}
              </label>
            ))}
          </fieldset>
        </section>

        <section className="panel labels-settings" aria-labelledby="labels-template-title">
          <h3 id="labels-template-title" className="panel-title">
            <LayoutTemplate size={16} aria-hidden="true" /> Label Template Builder
          </h3>
          {SWITCHES.map(([field, title, line]) => (
            <label key={field} className="switch-row">
              <span>
                <span className="switch-label">{title}</span>
                <span className="panel-caption">{line}</span>
              </span>
              <input
                type="checkbox"
                role="switch"
                checked={s[field]}
                onChange={(e) => s.setToggle(field, e.target.checked)}
              />
            </label>
          ))}
        </section>
      </div>
    </div>
  );
}
