// The display currencies offered; the locale decides how a converted amount is written.
export interface CurrencyEntry {
  code: string;
  name: string;
  locale: string;
}

const TABLE: ReadonlyArray<readonly [string, string, string]> = [
  ['INR', 'Indian Rupee', 'en-IN'],
  ['USD', 'US Dollar', 'en-US'],
  ['EUR', 'Euro', 'en-IE'],
  ['GBP', 'British Pound', 'en-GB'],
  ['AED', 'UAE Dirham', 'ar-AE'],
  ['SAR', 'Saudi Riyal', 'ar-SA'],
  ['CAD', 'Canadian Dollar', 'en-CA'],
  ['AUD', 'Australian Dollar', 'en-AU'],
  ['JPY', 'Japanese Yen', 'ja-JP'],
  ['SGD', 'Singapore Dollar', 'en-SG'],
  ['MYR', 'Malaysian Ringgit', 'ms-MY'],
  ['THB', 'Thai Baht', 'th-TH'],
  ['CHF', 'Swiss Franc', 'de-CH'],
  ['CNY', 'Chinese Yuan', 'zh-CN'],
  ['HKD', 'Hong Kong Dollar', 'zh-HK'],
  ['NPR', 'Nepalese Rupee', 'ne-NP'],
  ['LKR', 'Sri Lankan Rupee', 'si-LK'],
  ['PKR', 'Pakistani Rupee', 'ur-PK'],
  ['BDT', 'Bangladeshi Taka', 'bn-BD'],
  ['ZAR', 'South African Rand', 'en-ZA'],
  ['BRL', 'Brazilian Real', 'pt-BR'],
  ['MXN', 'Mexican Peso', 'es-MX'],
  ['RUB', 'Russian Ruble', 'ru-RU'],
  ['KRW', 'South Korean Won', 'ko-KR'],
  ['IDR', 'Indonesian Rupiah', 'id-ID'],
  ['PHP', 'Philippine Peso', 'en-PH'],
  ['VND', 'Vietnamese Dong', 'vi-VN'],
  ['TRY', 'Turkish Lira', 'tr-TR'],
  ['NGN', 'Nigerian Naira', 'en-NG'],
  ['EGP', 'Egyptian Pound', 'ar-EG'],
  ['NZD', 'New Zealand Dollar', 'en-NZ'],
  ['SEK', 'Swedish Krona', 'sv-SE'],
  ['NOK', 'Norwegian Krone', 'nb-NO'],
  ['DKK', 'Danish Krone', 'da-DK'],
  ['PLN', 'Polish Zloty', 'pl-PL'],
  ['CZK', 'Czech Koruna', 'cs-CZ'],
  ['HUF', 'Hungarian Forint', 'hu-HU'],
  ['ILS', 'Israeli Shekel', 'he-IL'],
  ['KWD', 'Kuwaiti Dinar', 'ar-KW'],
  ['QAR', 'Qatari Riyal', 'ar-QA'],
  ['OMR', 'Omani Rial', 'ar-OM'],
  ['BHD', 'Bahraini Dinar', 'ar-BH'],
  ['JOD', 'Jordanian Dinar', 'ar-JO'],
  ['MAD', 'Moroccan Dirham', 'ar-MA'],
  ['KES', 'Kenyan Shilling', 'en-KE'],
  ['GHS', 'Ghanaian Cedi', 'en-GH'],
  ['TWD', 'Taiwan Dollar', 'zh-TW'],
  ['COP', 'Colombian Peso', 'es-CO'],
  ['CLP', 'Chilean Peso', 'es-CL'],
  ['ARS', 'Argentine Peso', 'es-AR'],
  ['PEN', 'Peruvian Sol', 'es-PE'],
  ['UAH', 'Ukrainian Hryvnia', 'uk-UA'],
  ['RON', 'Romanian Leu', 'ro-RO'],
  ['BGN', 'Bulgarian Lev', 'bg-BG'],
  ['ISK', 'Icelandic Krona', 'is-IS'],
];

export const supportedCurrencies: ReadonlyArray<CurrencyEntry> = Object.freeze(
  TABLE.map(([code, name, locale]) => Object.freeze({ code, name, locale })),
);

const byCode = new Map(supportedCurrencies.map((entry) => [entry.code, entry]));

/** A code outside the list is written as rupees. */
export function currencyEntry(code: string): CurrencyEntry {
  return byCode.get(code) ?? supportedCurrencies[0];
}
