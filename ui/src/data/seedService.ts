import { callCore } from './core';

export const seedExpenseCategories = () => callCore('seedExpenseCategories');
