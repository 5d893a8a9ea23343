// Two-factor codes (RFC 6238) and the owner's stored secret, all computed in the core.
import QRCode from 'qrcode';
import { callCore } from '../data/core';

export const base32Encode = (bytes: Uint8Array) => callCore('base32Encode', Array.from(bytes));
export const base32Decode = async (text: string) => new Uint8Array(await callCore('base32Decode', text));
export const generateTotpSecret = () => callCore('generateTotpSecret');
export const buildOtpauthUri = (account: string, secret: string, issuer = 'Storvane') =>
  callCore('buildOtpauthUri', account, secret, issuer);
export const totpCode = (secret: string, timeMs?: number) =>
  timeMs === undefined ? callCore('totpCode', secret) : callCore('totpCode', secret, timeMs);
export const verifyTotp = (secret: string, code: string) => callCore('verifyTotp', secret, code);

export const isTotpEnrolled = (userId: number) => callCore('isTotpEnrolled', userId);
export const setTotpSecret = (userId: number, secret: string) => callCore('setTotpSecret', userId, secret);
export const markTotpEnrolled = (userId: number) => callCore('markTotpEnrolled', userId);
export const getTotpSecret = (userId: number) => callCore('getTotpSecret', userId);
/** Clears the secret and the enrolment together. */
export const disableTotp = (userId: number) => callCore('disableTotp', userId);
/** The sign-in code step against the stored secret, which stays in the core: null when none is stored. */
export const verifyUserTotp = (userId: number, code: string) => callCore('verifyUserTotp', userId, code);

/** A PNG QR Code of the text, 256 pixels wide with a quiet zone of 2 modules. */
// The encoder floors width × modules / modules, which can land on 255; the half pixel keeps 256.
export const renderQrDataUrl = (text: string) => QRCode.toDataURL(text, { width: 256.5, margin: 2 });
