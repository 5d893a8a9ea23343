// Every operation the core registers, with its arguments and its result: `callCore` takes its
// name and arguments from this table, so a wrong name, a missing argument or one of the wrong type
// fails to compile. A test checks the names against the core's own list, both ways.
import type {
  CodeAnswer,
  Role,
  SignInAnswer,
  SignedInUser,
  SupervisorAnswer,
  UserListRow,
} from '../access/userService';
import type { Coupon, CouponFields, CouponValidation, NewCoupon } from '../customers/couponService';
import type { Customer, CustomerFields, ImportRow, ImportRowResult, RfmTagCount } from '../customers/customerService';
import type {
  ActivityUnit,
  LoyaltyActivityBucket,
  CustomerRewardTransaction,
  LoyaltyConfig,
  LoyaltyRetention,
  LoyaltySummary,
  LoyaltyTierCounts,
  MilestoneCheck,
  PointsReversalStep,
  RewardTransaction,
  TopRedeemer,
} from '../customers/loyaltyService';
import type {
  BarcodeDetection,
  NewProduct,
  Product,
  ProductChanges,
  StockAdjustment,
} from '../inventory/productService';
import type {
  NewPurchaseOrder,
  PurchaseOrder,
  PurchaseOrderItem,
  PurchaseOrderStatus,
  ReceiptLine,
} from '../inventory/purchaseOrderService';
import type { NewSupplier, Supplier, SupplierChanges } from '../inventory/supplierService';
import type {
  BudgetWarning,
  CategoryTotal,
  Expense,
  ExpenseCategory,
  ExpensesToday,
  NewExpense,
} from '../expenses/expenseService';
import type { Gstr1PortalFile, Gstr1Record, Gstr3bSummary, HsnRateRow, HsnRow } from '../reports/gstService';
import type { AuditLogFilter, AuditLogPage } from '../reports/auditLogService';
import type { AuditResult, DeadStockRow, Gstr1Bill } from '../reports/reportService';
import type {
  Bill,
  BillItem,
  BillTopRedeemer,
  DailySales,
  DaySales,
  GstSummaryForPeriod,
  HourlySales,
  NewSale,
  ProfitAndLoss,
  SalesDataRow,
  SalesExportPage,
  SalesmanPerformance,
  TodayStats,
  TopProduct,
} from '../sales/billService';
import type { NewSalesman, Salesman, SalesmanChanges, SalesmanTodayStats } from '../staff/salesmanService';
import type { InitialPinVerifiers } from './core';
import type { CoreTable } from './coreTable';
import type { DemoStoreCounts } from './demoStoreService';
import type { SettingRow } from './settingsService';

type Op<Args extends unknown[], Result> = { args: Args; result: Result };

export interface CoreOperations {
  // The boundary itself.
  listOperations: Op<[], string[]>;

  // Settings, seeds and the audit trail.
  getSettings: Op<[], SettingRow[]>;
  setSetting: Op<[key: string, value: string, actingUser?: string | number], string>;
  seedExpenseCategories: Op<[], null>;
  /** `withAuditTrail`: true only for the factory reset, which empties the audit trail too. */
  wipeBusinessData: Op<[withAuditTrail?: boolean], null>;
  generateDemoStore: Op<[options?: { seed?: number }], DemoStoreCounts>;
  writeAudit: Op<[userId: string | number, action: string, details?: string], null>;
  // Product pictures carried by a backup copy; jpeg is hexadecimal. An empty list drops them.
  setBackupPictures: Op<[pictures: Array<{ key: string; jpeg: string }>], null>;
  getBackupPictures: Op<[], Array<{ key: string; jpeg: string }>>;

  // Users and two-factor codes.
  makeInitialPins: Op<[owner: string, admin: string, cashier: string], InitialPinVerifiers>;
  findUserByPin: Op<[pin: string], SignedInUser | null>;
  listUsers: Op<[], UserListRow[]>;
  createUser: Op<[username: string, pin: string, role: Role, actorId?: number], null>;
  changePin: Op<[userId: number, pin: string, actorId?: number], null>;
  changeRole: Op<[userId: number, role: Role, actorId?: number], null>;
  deleteUser: Op<[userId: number, actorId?: number], null>;
  changeOwnPin: Op<[userId: number, currentPin: string, newPin: string], null>;
  getSessionUser: Op<[userId: number], SignedInUser | null>;
  signIn: Op<[pin: string], SignInAnswer>;
  signInCode: Op<[userId: number, code: string], CodeAnswer>;
  signInRecoveryCode: Op<[userId: number, code: string], CodeAnswer>;
  signInLockSeconds: Op<[], number>;
  supervisorLockSeconds: Op<[], number>;
  approveBySupervisorPin: Op<[pin: string, requesterId: number | null, what?: string], SupervisorAnswer>;
  approveAsSignedIn: Op<[userId: number, what?: string], boolean>;
  base32Encode: Op<[bytes: number[]], string>;
  base32Decode: Op<[text: string], number[]>;
  buildOtpauthUri: Op<[account: string, secret: string, issuer?: string], string>;
  generateTotpSecret: Op<[], string>;
  totpCode: Op<[secret: string, timeMs?: number], string>;
  verifyTotp: Op<[secret: string, code: string], boolean>;
  isTotpEnrolled: Op<[userId: number], boolean>;
  setTotpSecret: Op<[userId: number, secret: string], null>;
  markTotpEnrolled: Op<[userId: number], string[]>;
  getTotpSecret: Op<[userId: number], string | null>;
  disableTotp: Op<[userId: number], null>;
  verifyUserTotp: Op<[userId: number, code: string], boolean | null>;

  // Catalogue and barcodes.
  getAllProducts: Op<[limit?: number], Product[]>;
  searchProducts: Op<[text: string], Product[]>;
  addProduct: Op<[product: NewProduct], number>;
  updateProduct: Op<[id: number, changes: ProductChanges], null>;
  deleteProduct: Op<[id: number], null>;
  getLowStockProducts: Op<[limit?: number], Product[]>;
  getProductCategories: Op<[], string[]>;
  getQuickAddProducts: Op<[], Product[]>;
  getProductByBarcode: Op<[barcode: string], Product | null>;
  getProductById: Op<[id: number], Product | null>;
  getInventoryList: Op<[], CoreTable>;
  detectBarcodeFormat: Op<[text: string], BarcodeDetection>;
  hasValidCheckDigit: Op<[code: string, firstWeight: 1 | 3], boolean>;
  computeCheckDigit: Op<[digits: string, length: number, firstWeight: 1 | 3], number>;
  generateBarcode: Op<[format: string], string>;
  makeInternalBarcode: Op<[productId: number], string>;

  // Stock adjustments, suppliers and purchase orders.
  adjustStock: Op<[adjustment: StockAdjustment], null>;
  getUnsoldInStockProducts: Op<[], Product[]>;
  getActiveSuppliers: Op<[], Supplier[]>;
  addSupplier: Op<[supplier: NewSupplier], null>;
  updateSupplier: Op<[id: number, changes: SupplierChanges], null>;
  deactivateSupplier: Op<[id: number], null>;
  getPurchaseOrders: Op<[], PurchaseOrder[]>;
  createPurchaseOrder: Op<[order: NewPurchaseOrder], null>;
  setPurchaseOrderStatus: Op<[id: number, status: PurchaseOrderStatus], null>;
  getPurchaseOrderItems: Op<[orderId: number], PurchaseOrderItem[]>;
  receivePurchaseOrder: Op<[orderId: number, lines: ReceiptLine[]], null>;

  // Customers and segments.
  createCustomer: Op<[fields: CustomerFields & { name: string }], Customer>;
  updateCustomer: Op<[id: number, fields: CustomerFields], null>;
  deleteCustomer: Op<[id: number], null>;
  searchCustomers: Op<[text: string], Customer[]>;
  getAllCustomers: Op<[], Customer[]>;
  getVipCustomers: Op<[], Customer[]>;
  importCustomers: Op<[rows: ImportRow[]], ImportRowResult[]>;
  runRfmTagging: Op<[], null>;
  runRfmTaggingStep: Op<[afterId: number, limit: number], number | null>;
  getRFMTagCounts: Op<[], RfmTagCount[]>;

  // Loyalty.
  getLoyaltyConfig: Op<[], LoyaltyConfig>;
  updateLoyaltyConfig: Op<[values: Partial<Record<string, string | number>>], null>;
  getCustomerById: Op<[id: number], Customer | null>;
  getCustomerByPhone: Op<[phone: string], Customer | null>;
  findOrCreateCustomer: Op<[phone: string, name: string, dob: string | null, referrerPhone: string | null], Customer>;
  getPointsBalance: Op<[customerId: number], number>;
  getAllRewardTransactions: Op<[from: string, to: string], RewardTransaction[]>;
  getCustomerRewardTransactions: Op<[customerId: number], CustomerRewardTransaction[]>;
  buildPointsReversalOps: Op<[billId: number], PointsReversalStep[]>;
  upgradeTierIfNeeded: Op<[customerId: number, lifetimeSpend: number], null>;
  checkMilestones: Op<[check: MilestoneCheck], null>;
  processReferralReward: Op<[customerId: number, billId: number | null], null>;
  getLoyaltySummary: Op<[from: string, to: string], LoyaltySummary>;
  getLoyaltyTopRedeemers: Op<[], TopRedeemer[]>;
  getActiveMemberCount: Op<[], number>;
  getLoyaltyRetention: Op<[from: string, to: string], LoyaltyRetention>;
  getLoyaltyActivity: Op<[from: string, to: string, unit: ActivityUnit], LoyaltyActivityBucket[]>;
  getLoyaltyTierCounts: Op<[], LoyaltyTierCounts>;

  // Coupons.
  generateCouponCode: Op<[], string>;
  computeCouponDiscount: Op<[coupon: Pick<Coupon, 'type' | 'value' | 'max_discount'>, amount: number], number>;
  createCoupon: Op<[coupon: NewCoupon], Coupon>;
  validateCoupon: Op<[code: string, billAmount: number, customerId: number | null], CouponValidation>;
  addCoupon: Op<[fields: CouponFields], Coupon>;
  updateCoupon: Op<[id: number, fields: Partial<CouponFields>], null>;
  getCoupons: Op<[], Coupon[]>;
  getCustomerActiveCoupons: Op<[customerId: number], Coupon[]>;
  deactivateCoupon: Op<[id: number], null>;
  getBirthdayCustomers: Op<[date: string], Customer[]>;
  issueBirthdayCoupons: Op<[customers: Pick<Customer, 'id' | 'name'>[], date: string], Coupon[]>;
  runDailyBirthdayCoupons: Op<[], Coupon[]>;

  // Bills.
  createBill: Op<[sale: NewSale], Bill>;
  voidBill: Op<[billId: number, how: { reason: string; actingUser?: string | number }], null>;
  getBillById: Op<[billId: number], Bill | null>;
  getBillItems: Op<[billId: number], BillItem[]>;

  // Sales queries; dates are local "YYYY-MM-DD", a blank or absent day is the local today.
  getBillsByDate: Op<[date: string], Bill[]>;
  getTodayStats: Op<[date?: string | null], TodayStats>;
  getTopProducts: Op<[date?: string | null], TopProduct[]>;
  getHourlySales: Op<[date?: string | null], HourlySales[]>;
  getSalesmanPerformance: Op<[date?: string | null], SalesmanPerformance[]>;
  getLast7DaysSales: Op<[], DaySales[]>;
  getAllBills: Op<[search?: string], Bill[]>;
  getBillsByCustomerId: Op<[customerId: number | null], Bill[]>;
  getAllSalesData: Op<[], SalesDataRow[]>;
  getSalesExportPage: Op<[limit: number, afterCreatedAt: string | null, afterId: number | null], SalesExportPage>;
  getCOGSForDate: Op<[date: string], number>;
  getCOGSForPeriod: Op<[from: string, to: string], number>;
  getDailySalesForPeriod: Op<[from: string, to: string], DailySales[]>;
  getProductProfitability: Op<[from: string, to: string], CoreTable>;
  getPnL: Op<[from: string, to: string], ProfitAndLoss>;
  getBillTopRedeemers: Op<[], BillTopRedeemer[]>;

  // GST filing summary.
  getGSTSummaryForPeriod: Op<[from: string, to: string], GstSummaryForPeriod>;
  getGstr1Bills: Op<[from: string, to: string], Gstr1Bill[]>;
  getGstr3bSummary: Op<[month: number, year: number], Gstr3bSummary>;
  getHsnSummary: Op<[from: string, to: string], HsnRow[]>;
  getHsnRateSummary: Op<[from: string, to: string], HsnRateRow[]>;
  buildGstr1Json: Op<[month: number, year: number, gstin: string, placeOfSupply?: string], Gstr1Record>;
  buildGstr1Csv: Op<[month: number, year: number], string>;
  buildHsnCsv: Op<[from: string, to: string], string>;
  buildGstr1PortalJson: Op<[month: number, year: number, gstin: string], Gstr1PortalFile>;
  checkGstin: Op<[gstin: string], string | null>;

  // The till audit and dead stock.
  runAnomalyAudit: Op<[from: string, to: string], AuditResult>;
  buildAuditCsv: Op<[result: AuditResult], string>;
  getDeadStock: Op<[idleDays?: number], DeadStockRow[]>;
  getAuditLog: Op<[viewerId: number, filter: AuditLogFilter], AuditLogPage>;

  // Salesmen.
  getActiveSalesmen: Op<[], Salesman[]>;
  addSalesman: Op<[record: NewSalesman], null>;
  updateSalesman: Op<[id: number, changes: SalesmanChanges], null>;
  deactivateSalesman: Op<[id: number], null>;
  getSalesmenTodayStats: Op<[], SalesmanTodayStats[]>;

  // Expenses and budgets; days are "YYYY-MM-DD", today is the local date.
  getExpenseCategories: Op<[], ExpenseCategory[]>;
  getExpenses: Op<[from: string | null, to: string | null, category: string | null], Expense[]>;
  addExpense: Op<[expense: NewExpense], BudgetWarning | null>;
  getTodayExpensesTotal: Op<[], number>;
  getExpensesToday: Op<[], ExpensesToday>;
  getExpensesTotalForDate: Op<[date: string], number>;
  getExpensesByCategory: Op<[from: string, to: string], CategoryTotal[]>;
}

export type OperationName = keyof CoreOperations;
export type OperationArgs<K extends OperationName> = CoreOperations[K]['args'];
export type OperationResult<K extends OperationName> = CoreOperations[K]['result'];

// Written out once more as values, so a test can compare them with the core's list; `satisfies`
// refuses a name missing here or one the table does not have.
const NAMES = {
  listOperations: true,
  getSettings: true,
  setSetting: true,
  seedExpenseCategories: true,
  wipeBusinessData: true,
  generateDemoStore: true,
  writeAudit: true,
  setBackupPictures: true,
  getBackupPictures: true,
  makeInitialPins: true,
  findUserByPin: true,
  listUsers: true,
  createUser: true,
  changePin: true,
  changeRole: true,
  deleteUser: true,
  changeOwnPin: true,
  getSessionUser: true,
  signIn: true,
  signInCode: true,
  signInRecoveryCode: true,
  signInLockSeconds: true,
  supervisorLockSeconds: true,
  approveBySupervisorPin: true,
  approveAsSignedIn: true,
  base32Encode: true,
  base32Decode: true,
  buildOtpauthUri: true,
  generateTotpSecret: true,
  totpCode: true,
  verifyTotp: true,
  isTotpEnrolled: true,
  setTotpSecret: true,
  markTotpEnrolled: true,
  getTotpSecret: true,
  disableTotp: true,
  verifyUserTotp: true,
  getAllProducts: true,
  searchProducts: true,
  addProduct: true,
  updateProduct: true,
  deleteProduct: true,
  getLowStockProducts: true,
  getProductCategories: true,
  getQuickAddProducts: true,
  getProductByBarcode: true,
  getProductById: true,
  getInventoryList: true,
  detectBarcodeFormat: true,
  hasValidCheckDigit: true,
  computeCheckDigit: true,
  generateBarcode: true,
  makeInternalBarcode: true,
  adjustStock: true,
  getUnsoldInStockProducts: true,
  getActiveSuppliers: true,
  addSupplier: true,
  updateSupplier: true,
  deactivateSupplier: true,
  getPurchaseOrders: true,
  createPurchaseOrder: true,
  setPurchaseOrderStatus: true,
  getPurchaseOrderItems: true,
  receivePurchaseOrder: true,
  createCustomer: true,
  updateCustomer: true,
  deleteCustomer: true,
  searchCustomers: true,
  getAllCustomers: true,
  getVipCustomers: true,
  importCustomers: true,
  runRfmTagging: true,
  runRfmTaggingStep: true,
  getRFMTagCounts: true,
  getLoyaltyConfig: true,
  updateLoyaltyConfig: true,
  getCustomerById: true,
  getCustomerByPhone: true,
  findOrCreateCustomer: true,
  getPointsBalance: true,
  getAllRewardTransactions: true,
  getCustomerRewardTransactions: true,
  buildPointsReversalOps: true,
  upgradeTierIfNeeded: true,
  checkMilestones: true,
  processReferralReward: true,
  getLoyaltySummary: true,
  getLoyaltyTopRedeemers: true,
  getActiveMemberCount: true,
  getLoyaltyRetention: true,
  getLoyaltyActivity: true,
  getLoyaltyTierCounts: true,
  generateCouponCode: true,
  computeCouponDiscount: true,
  createCoupon: true,
  validateCoupon: true,
  addCoupon: true,
  updateCoupon: true,
  getCoupons: true,
  getCustomerActiveCoupons: true,
  deactivateCoupon: true,
  getBirthdayCustomers: true,
  issueBirthdayCoupons: true,
  runDailyBirthdayCoupons: true,
  createBill: true,
  voidBill: true,
  getBillById: true,
  getBillItems: true,
  getBillsByDate: true,
  getTodayStats: true,
  getTopProducts: true,
  getHourlySales: true,
  getSalesmanPerformance: true,
  getLast7DaysSales: true,
  getAllBills: true,
  getBillsByCustomerId: true,
  getAllSalesData: true,
  getSalesExportPage: true,
  getCOGSForDate: true,
  getCOGSForPeriod: true,
  getDailySalesForPeriod: true,
  getProductProfitability: true,
  getPnL: true,
  getBillTopRedeemers: true,
  getGSTSummaryForPeriod: true,
  getGstr1Bills: true,
  getGstr3bSummary: true,
  getHsnSummary: true,
  getHsnRateSummary: true,
  buildGstr1Json: true,
  buildGstr1Csv: true,
  buildHsnCsv: true,
  buildGstr1PortalJson: true,
  checkGstin: true,
  runAnomalyAudit: true,
  buildAuditCsv: true,
  getDeadStock: true,
  getAuditLog: true,
  getActiveSalesmen: true,
  addSalesman: true,
  updateSalesman: true,
  deactivateSalesman: true,
  getSalesmenTodayStats: true,
  getExpenseCategories: true,
  getExpenses: true,
  addExpense: true,
  getTodayExpensesTotal: true,
  getExpensesToday: true,
  getExpensesTotalForDate: true,
  getExpensesByCategory: true,
} satisfies Record<OperationName, true>;

/** The names of the table, as values. */
export const OPERATION_NAMES = Object.keys(NAMES) as OperationName[];
