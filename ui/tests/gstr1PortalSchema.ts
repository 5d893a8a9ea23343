// The shape of the GSTR-1 upload for unregistered (B2C small) retail supplies, as the portal's
// offline tool reads it: keys, types, the state-code and period patterns and the rates it accepts.
const RATES = [0, 0.1, 0.25, 1, 1.5, 3, 5, 6, 7.5, 12, 18, 28, 40];
const money = { type: 'number', minimum: 0 };
const count = { type: 'integer', minimum: 0 };
const common = {
  pos: { type: 'string', pattern: '^[0-9]{2}$' },
  typ: { const: 'OE' },
  rt: { enum: RATES },
  txval: money,
  csamt: { const: 0 },
};

export const GSTR1_PORTAL_SCHEMA = {
  type: 'object',
  additionalProperties: false,
  required: ['gstin', 'fp', 'version', 'hash', 'b2cs', 'hsn', 'doc_issue'],
  properties: {
    gstin: { type: 'string', pattern: '^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$' },
    fp: { type: 'string', pattern: '^[0-9]{6}$' },
    version: { const: 'GST3.2.4' },
    hash: { const: 'hash' },
    b2cs: {
      type: 'array',
      items: {
        oneOf: [
          {
            type: 'object',
            additionalProperties: false,
            required: ['sply_ty', 'pos', 'typ', 'rt', 'txval', 'camt', 'samt', 'csamt'],
            properties: { sply_ty: { const: 'INTRA' }, ...common, camt: money, samt: money },
          },
          {
            type: 'object',
            additionalProperties: false,
            required: ['sply_ty', 'pos', 'typ', 'rt', 'txval', 'iamt', 'csamt'],
            properties: { sply_ty: { const: 'INTER' }, ...common, iamt: money },
          },
        ],
      },
    },
    hsn: {
      type: 'object',
      additionalProperties: false,
      required: ['hsn_b2c'],
      properties: {
        hsn_b2c: {
          type: 'array',
          items: {
            type: 'object',
            additionalProperties: false,
            required: ['num', 'hsn_sc', 'desc', 'uqc', 'qty', 'rt', 'txval', 'iamt', 'camt', 'samt', 'csamt'],
            properties: {
              num: { type: 'integer', minimum: 1 },
              hsn_sc: { type: 'string', pattern: '^[0-9]{4,8}$' },
              desc: { type: 'string', maxLength: 30 },
              uqc: { enum: ['PCS', 'KGS', 'LTR', 'MTR', 'BOX', 'PRS', 'DOZ', 'OTH'] },
              qty: { type: 'number', minimum: 0 },
              rt: { enum: RATES },
              txval: money,
              iamt: money,
              camt: money,
              samt: money,
              csamt: { const: 0 },
            },
          },
        },
      },
    },
    doc_issue: {
      type: 'object',
      additionalProperties: false,
      required: ['doc_det'],
      properties: {
        doc_det: {
          type: 'array',
          minItems: 1,
          items: {
            type: 'object',
            additionalProperties: false,
            required: ['doc_num', 'docs'],
            properties: {
              doc_num: { type: 'integer', minimum: 1 },
              docs: {
                type: 'array',
                items: {
                  type: 'object',
                  additionalProperties: false,
                  required: ['num', 'from', 'to', 'totnum', 'cancel', 'net_issue'],
                  properties: {
                    num: { type: 'integer', minimum: 1 },
                    from: { type: 'string' },
                    to: { type: 'string' },
                    totnum: count,
                    cancel: count,
                    net_issue: count,
                  },
                },
              },
            },
          },
        },
      },
    },
  },
} as const;

/** Every number under the money keys has at most two decimals. */
export function moneyWithMoreThanTwoDecimals(file: unknown): string[] {
  const found: string[] = [];
  const walk = (value: unknown, path: string) => {
    if (Array.isArray(value)) value.forEach((v, i) => walk(v, `${path}[${i}]`));
    else if (value && typeof value === 'object')
      for (const [key, v] of Object.entries(value)) walk(v, `${path}.${key}`);
    else if (typeof value === 'number' && /\.(txval|iamt|camt|samt)$/.test(path)) {
      if (Math.abs(Math.round(value * 100) - value * 100) > 1e-6) found.push(`${path}=${value}`);
    }
  };
  walk(file, '$');
  return found;
}
