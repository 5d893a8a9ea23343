import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { startApplication } from './app/startup';
import './styles.css';

// The start sequence runs once per page load, outside the component tree.
void startApplication();

createRoot(document.getElementById('root') as HTMLElement).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
