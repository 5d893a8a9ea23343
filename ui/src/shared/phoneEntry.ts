/** What a phone field keeps of what is typed: digits only, at most ten. */
export const phoneEntry = (typed: string): string => typed.replace(/\D/g, '').slice(0, 10);
