// A stand-in for the desktop's notification service on a private session bus: it records every
// Notify call, so a test can see what the window asked the desktop to show.
import { spawn, type ChildProcess } from 'node:child_process';
import dbus from 'dbus-next';

export interface Notified {
  appName: string;
  summary: string;
  body: string;
}

export interface NotificationStandIn {
  /** The bus address to give the window (DBUS_SESSION_BUS_ADDRESS). */
  address: string;
  notified: Notified[];
  stop(): Promise<void>;
}

const NAME = 'org.freedesktop.Notifications';

class Notifications extends dbus.interface.Interface {
  constructor(private readonly record: (n: Notified) => void) {
    super(NAME);
  }
  Notify(appName: string, _replaces: number, _icon: string, summary: string, body: string): number {
    this.record({ appName, summary, body });
    return 1;
  }
  GetCapabilities(): string[] {
    return ['body'];
  }
  GetServerInformation(): string[] {
    return ['stand-in', 'storvane-tests', '1', '1.2'];
  }
  CloseNotification(): void {}
}

Notifications.configureMembers({
  methods: {
    Notify: { inSignature: 'susssasa{sv}i', outSignature: 'u' },
    GetCapabilities: { inSignature: '', outSignature: 'as' },
    GetServerInformation: { inSignature: '', outSignature: 'ssss' },
    CloseNotification: { inSignature: 'u', outSignature: '' },
  },
});

/** Starts a private session bus and the stand-in service on it. */
export async function startNotificationStandIn(): Promise<NotificationStandIn> {
  const daemon: ChildProcess = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = await new Promise<string>((resolve, reject) => {
    let text = '';
    daemon.once('error', reject);
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon ended (${code}) before giving its address`)));
    daemon.stdout!.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(text.trim());
    });
  });
  const bus = dbus.sessionBus({ busAddress: address });
  const notified: Notified[] = [];
  bus.export('/org/freedesktop/Notifications', new Notifications((n) => notified.push(n)));
  await bus.requestName(NAME, 0);
  return {
    address,
    notified,
    async stop() {
      bus.disconnect();
      if (daemon.exitCode === null) {
        const ended = new Promise((r) => daemon.once('exit', r));
        daemon.kill('SIGTERM');
        await ended;
      }
    },
  };
}
