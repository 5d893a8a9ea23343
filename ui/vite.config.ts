import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { E2E_RATES_ORIGIN } from './e2e/ratesOrigin';

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// Files served from the site root exactly under these names: the engine loader finds its module
// next to itself, and the entry page refers to the icons by absolute path.
const ROOT_FILES: Record<string, string> = {
  'storvane-core.js': here('../build/wasm/core/storvane-core.js'),
  'storvane-core.wasm': here('../build/wasm/core/storvane-core.wasm'),
  'favicon.svg': here('../resources/favicon.svg'),
  'icons.svg': here('../resources/icons.svg'),
  // Built-in logos under the names the interface and the host refer to.
  'assets/logo-light-D-Yhx1JS.jpg': here('../resources/logos/logo-light.jpg'),
  'assets/logo-dark-Df24Xld9.jpg': here('../resources/logos/logo-dark.jpg'),
  'assets/logo-green-BJnUkapU.jpg': here('../resources/logos/logo-green.jpg'),
  'assets/logo-teal-CTX84Qvn.jpg': here('../resources/logos/logo-teal.jpg'),
};

const MIME: Record<string, string> = {
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.jpg': 'image/jpeg',
};

function rootFiles(): Plugin {
  return {
    name: 'storvane-root-files',
    generateBundle() {
      for (const [fileName, path] of Object.entries(ROOT_FILES)) {
        if (!existsSync(path))
          this.error(`${path} is missing: build the WebAssembly core (target storvane-core) first`);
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

export default defineConfig(({ mode }) => ({
  root: here('.'),
  base: '/',
  publicDir: false,
  plugins: [rootFiles()],
  server: { port: 5173, strictPort: true },
  // The end-to-end build talks to the mock rate service on loopback and is served with a policy
  // naming it, whatever the environment says (the build script exports the release origin); the
  // release build takes VITE_RATES_ORIGIN, by default the public service.
  define: mode === 'e2e' ? { 'import.meta.env.VITE_RATES_ORIGIN': JSON.stringify(E2E_RATES_ORIGIN) } : {},
  build: {
    outDir: here(mode === 'e2e' ? '../build/web-e2e' : '../build/web'),
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions: {
      // The icon library marks its modules for server components; nothing here renders on a server.
      onwarn(warning, warn) {
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    include: ['tests/**/*.test.ts'],
    // Type-level tests (*.test-d.ts) are compiled, not run, with the whole project's types.
    typecheck: { enabled: true, include: ['tests/**/*.test-d.ts'], tsconfig: './tsconfig.node.json' },
    environment: 'node',
    setupFiles: ['tests/setup.ts'],
    testTimeout: 30_000,
  },
}));
