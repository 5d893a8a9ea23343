import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// Files served from the site root exactly under these names: the engine loader finds its module
// next to itself, and the entry page refers to the icons by absolute path.
const ROOT_FILES: Record<string, string> = {
  'storvane-core.js': here('../build/wasm/core/storvane-core.js'),
  'storvane-core.wasm': here('../build/wasm/core/storvane-core.wasm'),
  'favicon.svg': here('../resources/favicon.svg'),
  'icons.svg': here('../resources/icons.svg'),
};

const MIME: Record<string, string> = {
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

function rootFiles(): Plugin {
  return {
    name: 'storvane-root-files',
    generateBundle() {
      for (const [fileName, path] of Object.entries(ROOT_FILES)) {
        if (!existsSync(path)) this.error(`${path} is missing: build the WebAssembly core (target storvane-core) first`);
        this.emitFile({ type: 'asset', fileName, source: readFileSync(path) });
      }
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = (req.url ?? '').split('?')[0].replace(/^\//, '');
        const path = ROOT_FILES[name];
        if (!path) return next();
        res.setHeader('Content-Type', MIME[name.slice(name.lastIndexOf('.'))] ?? 'application/octet-stream');
        res.end(readFileSync(path));
      });
    },
  };
}

export default defineConfig({
  root: here('.'),
  base: '/',
  publicDir: false,
  plugins: [rootFiles()],
  server: { port: 5173, strictPort: true },
  build: {
    outDir: here('../build/web'),
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['tests/setup.ts'],
    testTimeout: 30_000,
  },
});
