// The mock rate service of the end-to-end build: loopback, fixed port (the build and the
// content-security policy both name it).
export const E2E_RATES_PORT = 47615;
export const E2E_RATES_ORIGIN = `http://127.0.0.1:${E2E_RATES_PORT}`;
