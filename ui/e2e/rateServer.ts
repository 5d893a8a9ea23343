// A stand-in for the exchange-rate service on loopback, answering /v6/latest/INR.
import { createServer, type Server } from 'node:http';
import { E2E_RATES_PORT } from './ratesOrigin';

export const MOCK_RATES = { INR: 1, USD: 0.012, EUR: 0.011, GBP: 0.0095, JPY: 1.8 };

export interface RateServer {
  requests: string[];
  close(): Promise<void>;
}

export async function startRateServer(): Promise<RateServer> {
  const requests: string[] = [];
  const server: Server = createServer((req, res) => {
    requests.push(req.url ?? '');
    const headers = { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' };
    if (req.url === '/v6/latest/INR') {
      res.writeHead(200, headers).end(JSON.stringify({ result: 'success', base_code: 'INR', rates: MOCK_RATES }));
    } else {
      res.writeHead(404, headers).end(JSON.stringify({ result: 'error', 'error-type': 'unsupported-code' }));
    }
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(E2E_RATES_PORT, '127.0.0.1', () => resolve());
  });
  return {
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
