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
