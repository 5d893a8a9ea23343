// Draws the four built-in store logos on a canvas in headless Chromium and saves them as JPEG.
// Run from ui/ (for playwright-core): node ../resources/logos/draw-logos.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');

const VARIANTS = {
  light: { bg: ['#ffffff', '#eef0ff'], mark: ['#6c63ff', '#8b5cf6'], text: '#1e1b4b', awning: '#ffffff' },
  dark: { bg: ['#0f172a', '#1e1b4b'], mark: ['#8b85ff', '#6c63ff'], text: '#f8fafc', awning: '#0f172a' },
  green: { bg: ['#064e3b', '#047857'], mark: ['#d1fae5', '#a7f3d0'], text: '#ecfdf5', awning: '#065f46' },
  teal: { bg: ['#0f766e', '#0e7490'], mark: ['#ccfbf1', '#a5f3fc'], text: '#f0fdfa', awning: '#0f766e' },
};

function draw(v) {
  const size = 512;
  const c = document.createElement('canvas');
  c.width = c.height = size;
  const g = c.getContext('2d');
  const bg = g.createLinearGradient(0, 0, size, size);
  bg.addColorStop(0, v.bg[0]);
  bg.addColorStop(1, v.bg[1]);
  g.fillStyle = bg;
  g.fillRect(0, 0, size, size);

  // A shop front: awning with scallops over a counter block.
  const mark = g.createLinearGradient(96, 96, 416, 416);
  mark.addColorStop(0, v.mark[0]);
  mark.addColorStop(1, v.mark[1]);
  g.fillStyle = mark;
  const left = 116, right = 396, top = 108, awningBottom = 196;
  g.beginPath();
  g.moveTo(left + 20, top);
  g.lineTo(right - 20, top);
  g.lineTo(right, awningBottom);
  g.lineTo(left, awningBottom);
  g.closePath();
  g.fill();
  const scallops = 5;
  const w = (right - left) / scallops;
  for (let i = 0; i < scallops; i++) {
    g.beginPath();
    g.arc(left + w * i + w / 2, awningBottom, w / 2, 0, Math.PI);
    g.fill();
  }
  g.strokeStyle = v.awning;
  g.lineWidth = 6;
  for (let i = 1; i < scallops; i++) {
    g.beginPath();
    g.moveTo(left + w * i, awningBottom + 2);
    g.lineTo(left + w * i + (i - scallops / 2) * 4, top + 4);
    g.stroke();
  }
  // Counter block.
  g.fillRect(left + 24, 262, right - left - 48, 14);
  g.fillRect(left + 24, 262, 14, 90);
  g.fillRect(right - 38, 262, 14, 90);

  g.fillStyle = v.text;
  g.font = '700 92px "DejaVu Sans", sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'alphabetic';
  g.fillText('ZNT', size / 2, 448);
  return c.toDataURL('image/jpeg', 0.92);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  for (const [name, v] of Object.entries(VARIANTS)) {
    const url = await page.evaluate(draw, v);
    writeFileSync(join(here, `logo-${name}.jpg`), Buffer.from(url.split(',')[1], 'base64'));
    console.log(`logo-${name}.jpg`);
  }
} finally {
  await browser.close();
}
