interface ImportMetaEnv {
  /** Origin of the exchange-rate service; the host's content-security policy must name the same. */
  readonly VITE_RATES_ORIGIN?: string;
}
