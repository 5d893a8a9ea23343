// The shop the till journeys sell in, on top of the first start's two demo products (a T-shirt
// with a valid EAN-13 code, jeans whose code fails the check digit and reads as Code 128): a valid
// EAN-13 product, one whose EAN-13 fails its check digit, a sold-out product, a customer with 500
// points and the ledger row that explains them, and a flat coupon.
export const SHOP_SQL = `
INSERT INTO products (barcode, barcode_format, name, category, purchase_price, mrp, selling_price,
  stock_quantity, reorder_point, gst_rate, is_quick_add)
VALUES ('8901262150019', 'EAN-13', 'Amul Butter 500g', 'Dairy', 240, 285, 275, 20, 5, 12, 1),
       ('8903000000019', 'EAN-13', 'Desi Ghee 1L', 'Dairy', 500, 650, 620, 8, 10, 12, 1),
       ('ZZ-0001', 'CODE128', 'Sold Out Soap', 'Personal', 20, 35, 30, 0, 5, 18, 1);
INSERT INTO customers (name, phone, loyalty_tier, loyalty_points) VALUES ('Ravi Kumar', '9876543210', 'Silver', 500);
INSERT INTO reward_transactions (customer_id, type, points, note)
  VALUES ((SELECT id FROM customers WHERE phone = '9876543210'), 'EARN', 500, 'Opening balance');
INSERT INTO coupons (code, type, value, usage_limit, is_active) VALUES ('SAVE50', 'FLAT', 50, 5, 1);
`;

// Twelve one-butter bills by Arjun, an hour apart; BILL-00011 sold Ravi Kumar two butters with
// the SAVE50 coupon and earned him 20 points.
export const BILLS_SQL = `${SHOP_SQL}
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12)
INSERT INTO bills (bill_number, salesman_name, gross_amount, gst_amount, net_amount, payment_mode, created_at)
  SELECT printf('BILL-%05d', i), 'Arjun', 275, 33, 308, 'CASH', datetime('now', printf('-%d hours', 13 - i)) FROM n;
INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, selling_price, purchase_price, gst_rate,
  gst_amount, total)
  SELECT id, (SELECT id FROM products WHERE name = 'Amul Butter 500g'), 'Amul Butter 500g', 1, 285, 275, 240, 12, 33, 275
  FROM bills;
UPDATE bills SET customer_id = (SELECT id FROM customers WHERE phone = '9876543210'), customer_name = 'Ravi Kumar',
  points_earned = 20, coupon_id = (SELECT id FROM coupons WHERE code = 'SAVE50'), coupon_code = 'SAVE50',
  coupon_discount = 50, payment_mode = 'UPI', gross_amount = 550, gst_amount = 66, net_amount = 566
  WHERE bill_number = 'BILL-00011';
UPDATE bill_items SET quantity = 2, gst_amount = 66, total = 550
  WHERE bill_id = (SELECT id FROM bills WHERE bill_number = 'BILL-00011');
UPDATE coupons SET used_count = 1 WHERE code = 'SAVE50';
UPDATE customers SET loyalty_points = 520 WHERE phone = '9876543210';
INSERT INTO reward_transactions (customer_id, bill_id, type, points, note)
  VALUES ((SELECT id FROM customers WHERE phone = '9876543210'), (SELECT id FROM bills WHERE bill_number = 'BILL-00011'),
          'EARN', 20, 'Purchase');
`;

/**
 * The number of till-audit flags over the selected bills, written in SQL apart from the core: a
 * heavy discount, a quick void, a round total after a discount, an hour outside 06–22 local, large
 * change, no salesman.
 */
export const TILL_AUDIT_FLAGS = `SUM((gross_amount > 0 AND total_discount * 1.0 / gross_amount > 0.4)
  + (status = 'VOID' AND voided_at IS NOT NULL AND strftime('%s', voided_at) - strftime('%s', created_at) < 1800)
  + (net_amount > 0 AND net_amount = 100 * CAST(net_amount / 100 AS INTEGER) AND total_discount > 0)
  + (CAST(strftime('%H', created_at, 'localtime') AS INTEGER) NOT BETWEEN 6 AND 22)
  + (gross_amount > 0 AND change_amount > 0.5 * gross_amount)
  + (salesman_id IS NULL))`;
